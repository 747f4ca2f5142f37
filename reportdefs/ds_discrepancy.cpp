/*
 * Registers the discrepancy list definition, then binds it unless already bound.
 */
#include "reportdefs/ds_discrepancy.hpp"

#include "reportdefs/dtb_discrepancy.hpp"

ds_discrepancy::ds_discrepancy() {
    register_dtb_discrepancy();
    if (dataobject() != "dtb_discrepancy") {
        set_dataobject("dtb_discrepancy");
    }
}
