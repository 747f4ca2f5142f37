#include "app/a_arpts.hpp"

// The command line is not used: the program always produces the discrepancy report.
int main() {
    platform::events::event_loop loop;
    a_arpts app(loop);
    return loop.run(app);
}
