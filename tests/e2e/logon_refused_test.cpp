// Runs whose log-on is refused: the program says nothing, writes nothing, creates no database
// and ends with the log-on status.

#include "app/exit_status.hpp"
#include "tests/e2e/e2e_support.hpp"
#include "tests/e2e/ward_scenario.hpp"

#include <gtest/gtest.h>
#include <ostream>

namespace {
namespace fs = std::filesystem;
using namespace e2e;

TEST(logon_refused, a_newcomer_in_an_empty_directory_gets_the_status_and_nothing_else) {
    const temp_dir work;
    const process_result r = run_cntvar(work.path());
    EXPECT_EQ(r.status, exit_logon_failed);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(file_names(work.path()).empty()) << testing::PrintToString(file_names(work.path()));
}

// Each case writes kto.ini into the working directory; {dir} stands for that directory and
// {db} for a valid installation file elsewhere. An archive folder is ready, so a run that got
// as far as printing would leave a file there.
struct refused_case {
    const char* name;
    const char* database_section;
    const char* kto_ini_variable; ///< KTO_INI for the run, or nullptr for none
};

void PrintTo(const refused_case& c, std::ostream* os) {
    *os << c.name;
}

class logon_refused_with_settings : public testing::TestWithParam<refused_case> {};

TEST_P(logon_refused_with_settings, ends_the_run_before_anything_is_printed) {
    const refused_case& c = GetParam();
    const temp_dir work;
    const auto db = make_ward_installation();
    fs::create_directory(work / "archive");
    const std::string ini =
        replace_all(replace_all(std::string(c.database_section) +
                                    "\n[printing]\ndestination=none\npdfdirectory={dir}/archive\n",
                                "{dir}", work.path().string()),
                    "{db}", db->file().string());
    write_file(work / "kto.ini", ini);
    const auto before = file_names(work.path());

    env_changes env;
    if (c.kto_ini_variable != nullptr) {
        env["KTO_INI"] = replace_all(c.kto_ini_variable, "{dir}", work.path().string());
    }
    const process_result r = run_cntvar(work.path(), env);
    EXPECT_EQ(r.status, exit_logon_failed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(file_names(work.path()), before);
    EXPECT_TRUE(file_names(work / "archive").empty());
}

INSTANTIATE_TEST_SUITE_P(
    e2e, logon_refused_with_settings,
    testing::Values(
        refused_case{"sqlite_file_missing",
                     "[Database]\nDBMS=SQLite\nDatabase={dir}/installation.db\n", nullptr},
        refused_case{"sqlite_file_missing_by_relative_name",
                     "[Database]\nDBMS=SQLite\nDatabase=installation.db\n", nullptr},
        refused_case{"sqlite_without_a_file_name", "[Database]\nDBMS=SQLite\n", nullptr},
        refused_case{"unknown_database_interface",
                     "[Database]\nDBMS=XYZ Unknown 1.0\nDatabase={db}\n", nullptr},
        refused_case{"odbc_data_source_missing",
                     "[Database]\nDBMS=ODBC\nServerName=no_such_data_source\n"
                     "LogId=ktouser\nLogPassword=secret\n",
                     nullptr},
        refused_case{"default_interface_without_a_server", "[Database]\n", nullptr},
        // KTO_INI wins over the working directory's kto.ini, even when it names no file.
        refused_case{"settings_variable_names_a_missing_file",
                     "[Database]\nDBMS=SQLite\nDatabase={db}\n", "{dir}/elsewhere/kto.ini"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
