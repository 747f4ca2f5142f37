/*
 * Registers the resolution detail definition and binds it to the data set when another one is
 * bound.
 */
#include "reportdefs/ds_discrp_resolution.hpp"

#include "reportdefs/dff_discrp_resolution.hpp"

ds_discrp_resolution::ds_discrp_resolution() {
    register_dff_discrp_resolution();
    if (dataobject() != "dff_discrp_resolution") {
        set_dataobject("dff_discrp_resolution");
    }
}
