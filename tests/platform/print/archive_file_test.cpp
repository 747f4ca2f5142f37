/*
 * Tests archive_file and archive_file_name. archive_file writes a PDF into a folder under a hidden
 * name and gives it its final name, the day followed by the job name, only on publish. Each
 * fixture test works in a fresh folder made by mkdtemp and removed afterwards, and it checks
 * results through directory listings and file contents. The tests show that copies are numbered
 * rather than replaced, that a dropped or discarded file leaves nothing behind, and that an
 * unusable folder is reported with its path in the error.
 */
#include "platform/print/archive_file.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::print::archive_file;
using platform::print::archive_file_name;

// A fixed day, so every expected name starts with "2026-03-04".
const platform::date day = platform::date_of(*platform::make_datetime(2026, 3, 4));

class archive_folder : public testing::Test {
protected:
    archive_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "archive-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the buffer it is given, which is why the string's own
        // data is passed.
        folder_ = ::mkdtemp(pattern.data());
    }
    ~archive_folder() override { std::filesystem::remove_all(folder_); }

    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            out.insert(entry.path().filename().string());
        }
        return out;
    }
    static std::string content(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool write(archive_file& file, const std::string& text) {
        // Passes the string's bytes as unsigned char and returns whatever write reports, so tests
        // can assert on success.
        return file.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }

    std::filesystem::path folder_;
};

TEST(archive_file_name, is_the_day_and_the_job_name) {
    struct case_t {
        std::string job;
        int copy;
        std::string expected;
    };
    // Copy 1 gets no suffix, while higher copies get " (n)". A '/' or a newline becomes '_' but a
    // backslash stays, and an empty job name still gives "2026-03-04 .pdf".
    const std::vector<case_t> cases = {
        {"Discrepancy Report (09:05:03)", 1, "2026-03-04 Discrepancy Report (09:05:03).pdf"},
        {"Discrepancy Report (09:05:03)", 2, "2026-03-04 Discrepancy Report (09:05:03) (2).pdf"},
        {"Job", 12, "2026-03-04 Job (12).pdf"},
        {"a/b\\c", 1, "2026-03-04 a_b\\c.pdf"},
        {"line\nbreak", 1, "2026-03-04 line_break.pdf"},
        {"", 1, "2026-03-04 .pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        EXPECT_EQ(archive_file_name(day, c.job, c.copy), c.expected);
    }
    // A three-digit year is padded to four digits; called without a copy number, the name gets no
    // suffix.
    EXPECT_EQ(archive_file_name(platform::date_of(*platform::make_datetime(999, 12, 31)), "x"),
              "0999-12-31 x.pdf");
}

TEST_F(archive_folder, is_invisible_under_its_name_until_published) {
    archive_file file(folder_, day, "Job");
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(write(file, "%PDF-"));
    for (const auto& name : names()) {
        // Until publish, every entry in the folder starts with '.', so nothing appears under the
        // final name.
        EXPECT_EQ(name.front(), '.') << name;
    }
    const auto published = file.publish();
    ASSERT_TRUE(published) << file.error();
    EXPECT_EQ(*published, folder_ / "2026-03-04 Job.pdf");
    EXPECT_EQ(names(), std::set<std::string>{"2026-03-04 Job.pdf"});
    EXPECT_EQ(content(*published), "%PDF-");
}

TEST_F(archive_folder, never_replaces_an_earlier_file) {
    // The final name is taken beforehand, so the next two jobs must come out as (2) and (3) while
    // "first" stays untouched.
    std::ofstream(folder_ / "2026-03-04 Job.pdf") << "first";
    for (const char* copy : {"2", "3"}) {
        archive_file file(folder_, day, "Job");
        ASSERT_TRUE(write(file, std::string("copy ") + copy));
        const auto published = file.publish();
        ASSERT_TRUE(published) << file.error();
        EXPECT_EQ(published->filename(), std::string("2026-03-04 Job (") + copy + ").pdf");
        EXPECT_EQ(content(*published), std::string("copy ") + copy);
    }
    EXPECT_EQ(content(folder_ / "2026-03-04 Job.pdf"), "first");
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(archive_folder, an_unpublished_file_leaves_nothing_behind) {
    {
        archive_file file(folder_, day, "Job");
        ASSERT_TRUE(write(file, "half a document"));
    }
    EXPECT_TRUE(names().empty());

    archive_file discarded(folder_, day, "Job");
    // After discard, both write and publish fail, and the folder stays empty.
    discarded.discard();
    EXPECT_FALSE(write(discarded, "more"));
    EXPECT_FALSE(discarded.publish());
    EXPECT_TRUE(names().empty());
}

TEST_F(archive_folder, a_folder_that_cannot_take_files_is_reported) {
    std::ofstream(folder_ / "plain file") << "x";
    // A missing parent folder, a plain file and /proc each refuse new files, and the error must
    // name the path.
    const std::vector<std::filesystem::path> unusable = {
        folder_ / "missing" / "folder",
        folder_ / "plain file",
        "/proc",
    };
    for (const auto& place : unusable) {
        SCOPED_TRACE(place);
        archive_file file(place, day, "Job");
        EXPECT_FALSE(file.ok());
        EXPECT_NE(file.error().find(place.string()), std::string::npos) << file.error();
        EXPECT_FALSE(write(file, "x"));
        EXPECT_FALSE(file.publish());
    }
}

} // namespace
