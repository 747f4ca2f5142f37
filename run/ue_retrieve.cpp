/*
 * Reloads the discrepancy list between the report criteria time and now, and flags it unreadable
 * when retrieval returns -1; then commits, rolling back if the commit fails.
 */
#include "app/globals.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "reportdefs/ds_discrp_resolution.hpp"
#include "run/w_autorpt.hpp"

long w_autorpt::ue_retrieve() {
    if (is_rpt4 == "disc") {
        ids_cntvars->reset();
        ids_detail->reset();
        const long rows = ids_cntvars->retrieve({idtt_rptcrit, idtt_now});
        if (rows >= 1) {
            ids_cntvars->setrow(1);
        }
        list_unreadable = rows == -1;
    }
    sqlca.commit();
    if (sqlca.sqlcode() == -1) {
        sqlca.rollback();
    }
    return 0;
}
