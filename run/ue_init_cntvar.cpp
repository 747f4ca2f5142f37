/*
 * Creates fresh discrepancy and resolution-detail stores bound to the shared transaction, and
 * reads the previous-access count and day limits from settings. It must run before
 * ue_print_cntvar, which uses both stores.
 */
#include "app/globals.hpp"
#include "app/settings_file.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "reportdefs/ds_discrp_resolution.hpp"
#include "run/w_autorpt.hpp"

long w_autorpt::ue_init_cntvar() {
    ids_cntvars = std::make_unique<ds_discrepancy>();
    ids_detail = std::make_unique<ds_discrp_resolution>();
    ids_cntvars->settransobject(sqlca);
    ids_detail->settransobject(sqlca);
    ids_cntvars->reset();
    ids_detail->reset();

    ii_prev_accesses = profile_int(gs_ini_file, "discrepancy resolution", "previousaccesses", -1);
    // An absent setting reads as -1, so 0, negatives and absence all give 5.
    if (ii_prev_accesses < 1) {
        ii_prev_accesses = 5;
    }
    ii_earliest_query_day =
        profile_int(gs_ini_file, "discrepancy resolution", "previousaccessdays", -1);
    // Zero days is accepted here; only negatives or absence give 13.
    if (ii_earliest_query_day < 0) {
        ii_earliest_query_day = 13;
    }
    return 0;
}
