// The option parser: letters run together, values taken from the rest of the
// argument or the next one, help on anything else, and the -d clean-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"

namespace {

using pmconf::ParseOutcome;
using pmconf::RunSettings;

// Expected settings; "" for a text means none (null).
struct Expect {
    // A command line without options must give these defaults, so a case names only the settings
    // it changes and still has the others checked.
    std::string kernel = "";
    // delete_checkpoint is the one flag that starts at 1: -c clears it, and the other run cases
    // check that it stays set.
    int analyze = 0, verbose = 0, time = 0, show = 0, check = 0, delete_checkpoint = 1, no_update = 0, r386 = 0;
    std::string db = "";
    std::string force = "";
};

// expect is compared only when outcome is run, so the help cases leave it empty.
struct Case {
    const char* name;
    std::vector<std::string> args;
    ParseOutcome outcome;
    Expect expect;
};

// Maps null to "" because a std::string can't be built from a null pointer. The table therefore
// can't tell unset from empty; EmptyDbValueIsSetButEmpty checks that difference for db_name.
std::string text(const char* value) { return value == nullptr ? "" : value; }

TEST(Options, TableOfCommandLines)
{
    // Designated initializers must follow the order of Expect's members, or the table doesn't
    // compile. The -d rows expect at most eight characters, with the quotes not counted: mymachine
    // becomes MYMACHIN, and c:\dir\name becomes C:\DIR\N, where the N is the eighth.
    const std::vector<Case> cases = {
        {"no options", {}, ParseOutcome::run, {}},
        {"-avt as -a -v -t", {"-avt"}, ParseOutcome::run, {.analyze = 1, .verbose = 1, .time = 1}},
        {"-ka names the kernel a", {"-ka"}, ParseOutcome::run, {.kernel = "a"}},
        {"-k -a names the kernel -a", {"-k", "-a"}, ParseOutcome::run, {.kernel = "-a"}},
        {"-akX.EXE", {"-akX.EXE"}, ParseOutcome::run, {.kernel = "X.EXE", .analyze = 1}},
        {"value with a path", {"-kC:\\SYS\\PMCORE.EXE"}, ParseOutcome::run, {.kernel = "C:\\SYS\\PMCORE.EXE"}},
        {"later -k wins", {"-kfirst", "-k", "second"}, ParseOutcome::run, {.kernel = "second"}},
        {"-c keeps the checkpoint", {"-c"}, ParseOutcome::run, {.delete_checkpoint = 0}},
        {"every flag",
         {"-s", "-g", "-x", "-3", "-t"},
         ParseOutcome::run,
         {.time = 1, .show = 1, .check = 1, .no_update = 1, .r386 = 1}},
        {"-gsf with a value", {"-gsf1/1/1/1/1"}, ParseOutcome::run, {.show = 1, .check = 1, .force = "1/1/1/1/1"}},
        {"-f value in the next argument", {"-f", "3/3/2/0/0"}, ParseOutcome::run, {.force = "3/3/2/0/0"}},
        {"-d upper-cased and cut", {"-dmymachine"}, ParseOutcome::run, {.db = "MYMACHIN"}},
        {"-d quoted in the argument", {"-d\"abc\""}, ParseOutcome::run, {.db = "ABC"}},
        {"-d quoted next argument", {"-d", "\"abc\""}, ParseOutcome::run, {.db = "ABC"}},
        {"-d quote ends the value", {"-d\"my db\"tail"}, ParseOutcome::run, {.db = "MY DB"}},
        {"-d quote never closed", {"-d\"unterminated"}, ParseOutcome::run, {.db = "UNTERMIN"}},
        {"-d directory part cut", {"-dc:\\dir\\name"}, ParseOutcome::run, {.db = "C:\\DIR\\N"}},
        {"-d with digits and signs kept", {"-da1-b_2"}, ParseOutcome::run, {.db = "A1-B_2"}},
        {"-d both ends of a-z upper-cased, their neighbours kept", {"-d`azAZ{"}, ParseOutcome::run, {.db = "`AZAZ{"}},
        {"-h", {"-h"}, ParseOutcome::show_help, {}},
        {"-?", {"-?"}, ParseOutcome::show_help, {}},
        {"capital -K", {"-K"}, ParseOutcome::show_help, {}},
        {"no minus", {"foo"}, ParseOutcome::show_help, {}},
        {"lone minus", {"-"}, ParseOutcome::show_help, {}},
        {"help before a later option", {"-a", "-h", "-v"}, ParseOutcome::show_help, {}},
        {"unknown letter after flags", {"-avK"}, ParseOutcome::show_help, {}},
        {"-k last without a value", {"-a", "-k"}, ParseOutcome::show_help, {}},
        {"-d last without a value", {"-d"}, ParseOutcome::show_help, {}},
        {"-f last without a value", {"-vf"}, ParseOutcome::show_help, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> argv{"PMCONF"};
        // These pointers borrow from c.args, which outlives the checks below, so they stay valid
        // even if the settings point into the arguments.
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        argv.push_back(nullptr);  // as the system's list ends; it must never be read

        RunSettings s;
        // The count leaves out the closing null: {"-k", "-a"} makes four elements and a count of
        // 3. A wrong outcome ends the whole test here, so the cases after it don't run.
        ASSERT_EQ(pmconf::parse_options(static_cast<int>(argv.size() - 1), argv.data(), s), c.outcome);
        // The settings aren't compared after help, so a case such as -a -h -v says nothing of
        // whether analyze_only was set.
        if (c.outcome != ParseOutcome::run) continue;
        EXPECT_EQ(text(s.kernel_path), c.expect.kernel);
        EXPECT_EQ(s.analyze_only, c.expect.analyze);
        EXPECT_EQ(s.verbose, c.expect.verbose);
        EXPECT_EQ(s.report_time, c.expect.time);
        EXPECT_EQ(s.show_only, c.expect.show);
        EXPECT_EQ(s.check_only, c.expect.check);
        EXPECT_EQ(s.delete_checkpoint, c.expect.delete_checkpoint);
        EXPECT_EQ(s.no_update, c.expect.no_update);
        EXPECT_EQ(s.require_386, c.expect.r386);
        EXPECT_EQ(text(s.db_name), c.expect.db);
        EXPECT_EQ(text(s.force_string), c.expect.force);
    }
}

TEST(Options, EmptyDbValueIsSetButEmpty)
{
    // With a count of 3 the empty string is a real argument at index 2, unlike the table's bare
    // -d, which has no next argument and gives help.
    const char* argv[] = {"PMCONF", "-d", "", nullptr};
    RunSettings s;
    ASSERT_EQ(pmconf::parse_options(3, argv, s), ParseOutcome::run);
    ASSERT_NE(s.db_name, nullptr);
    EXPECT_STREQ(s.db_name, "");
}

}  // namespace
