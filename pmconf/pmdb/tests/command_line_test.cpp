// pmdb's command line: commands, option forms, and the lines it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pmdb/command_line.h"

namespace {

using pmdb::CommandKind;

// Parses each line and compares the whole resulting Command field by field, so an option that also
// disturbs an unrelated field fails the test.
TEST(CommandLine, AcceptedForms)
{
    // The rows below fill these members by position: two strings in a row are kernel then output,
    // and two lists in a row are files then lists. Keep the order when adding a member.
    struct Case {
        std::vector<std::string> args;
        CommandKind kind;
        std::string kernel, output;
        std::vector<std::string> files, lists;
        pmdb::Winner winner;
        bool replace;
    };
    // The rows also fix the defaults: kernel is PMCORE.EXE even for merge, output is empty, winner
    // is none. A value may begin with a dash ("-k", "-odd" names the file -odd), options and files
    // may be mixed, and after "--" both "-o" and "-" are plain files.
    const std::vector<Case> cases = {
        {{"list"}, CommandKind::list, "PMCORE.EXE", "", {}, {}, pmdb::Winner::none, false},
        {{"list", "-kK.EXE"}, CommandKind::list, "K.EXE", "", {}, {}, pmdb::Winner::none, false},
        {{"list", "-k", "-odd"}, CommandKind::list, "-odd", "", {}, {}, pmdb::Winner::none, false},
        {{"list", "--kernel=a/K.EXE"}, CommandKind::list, "a/K.EXE", "", {}, {}, pmdb::Winner::none, false},
        {{"merge", "a.DB", "-o", "all.db", "b.DB", "--winner=last"},
         CommandKind::merge,
         "PMCORE.EXE",
         "all.db",
         {"a.DB", "b.DB"},
         {},
         pmdb::Winner::last,
         false},
        {{"merge", "--files-from=list.txt"},
         CommandKind::merge,
         "PMCORE.EXE",
         "",
         {},
         {"list.txt"},
         pmdb::Winner::none,
         false},
        {{"merge", "--", "-o", "-"}, CommandKind::merge, "PMCORE.EXE", "", {"-o", "-"}, {}, pmdb::Winner::none, false},
        {{"apply", "--replace", "-k", "K.EXE", "x.DB", "--winner", "first"},
         CommandKind::apply,
         "K.EXE",
         "",
         {"x.DB"},
         {},
         pmdb::Winner::first,
         true},
        {{"apply", "x.DB", "--help"}, CommandKind::help, "PMCORE.EXE", "", {"x.DB"}, {}, pmdb::Winner::none, false},
        {{"--help"}, CommandKind::help, "PMCORE.EXE", "", {}, {}, pmdb::Winner::none, false},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // A new Command for each row, so defaults are checked on a fresh object and nothing is
        // left over from the row before.
        pmdb::Command command;
        std::string error;
        ASSERT_TRUE(pmdb::parse_command_line(c.args, command, error)) << error;
        EXPECT_EQ(command.kind, c.kind);
        // For help only the kind counts; the other columns of those rows are filler and are not
        // compared.
        if (c.kind == CommandKind::help) continue;
        EXPECT_EQ(command.kernel, c.kernel);
        EXPECT_EQ(command.output, c.output);
        EXPECT_EQ(command.files, c.files);
        EXPECT_EQ(command.lists, c.lists);
        EXPECT_EQ(command.winner, c.winner);
        EXPECT_EQ(command.replace, c.replace);
    }
}

// --version as the command word; --decoded only for list, where it sets nothing else.
TEST(CommandLine, VersionAndDecodedList)
{
    pmdb::Command command;
    std::string error;
    ASSERT_TRUE(pmdb::parse_command_line({"--version"}, command, error)) << error;
    EXPECT_EQ(command.kind, CommandKind::version);

    // The same command object is parsed into three times. The plain list comes before the one with
    // --decoded, so the false checked here cannot be hidden by a true set earlier.
    ASSERT_TRUE(pmdb::parse_command_line({"list"}, command, error)) << error;
    EXPECT_FALSE(command.decoded);
    ASSERT_TRUE(pmdb::parse_command_line({"list", "--decoded", "-kK.EXE"}, command, error)) << error;
    EXPECT_EQ(command.kind, CommandKind::list);
    EXPECT_TRUE(command.decoded);
    EXPECT_EQ(command.kernel, "K.EXE");
}

// Each line must be refused with exactly this message. The texts carry no "pmdb: " prefix, because
// run_pmdb adds it when printing.
TEST(CommandLine, RefusedLines)
{
    // An unknown option is named without its value ("-o"), while a flag given a value is quoted
    // whole ("--replace=yes"). The same option can be known to one command and unknown to another,
    // as --replace is for merge.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no command given"},
        {{"show"}, "unknown command 'show'"},
        {{"list", "x.DB"}, "list takes no copy files"},
        {{"merge"}, "merge needs at least one copy file"},
        {{"apply", "-o", "out", "x.DB"}, "unknown option -o for apply"},
        {{"merge", "--replace", "x.DB"}, "unknown option --replace for merge"},
        {{"list", "-x"}, "unknown option -x for list"},
        {{"merge", "x.DB", "--winner=best"}, "--winner takes first or last, not 'best'"},
        {{"apply", "x.DB", "-k"}, "-k needs a value"},
        {{"apply", "x.DB", "--kernel="}, "--kernel needs a file name"},
        {{"apply", "x.DB", "--replace=yes"}, "option --replace=yes takes no value"},
        {{"merge", "--decoded", "x.DB"}, "unknown option --decoded for merge"},
        {{"list", "--decoded=yes"}, "option --decoded=yes takes no value"},
        {{"list", "--version"}, "unknown option --version for list"},
    };
    for (const auto& [args, message] : cases) {
        // The message labels the row, because the arguments cannot always do so: the first row has
        // none.
        SCOPED_TRACE(message);
        pmdb::Command command;
        std::string error;
        EXPECT_FALSE(pmdb::parse_command_line(args, command, error));
        EXPECT_EQ(error, message);
    }
}

}  // namespace
