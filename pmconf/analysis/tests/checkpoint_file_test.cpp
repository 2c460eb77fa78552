// The checkpoint file on the stand-in machine: the record byte for byte, what a
// kept file gives the reader, the write errors, and a crash after each file call
// of the write sequence, with a host rename and with DOS's.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analysis/checkpoint_file.h"
#include "analysis/state.h"
#include "analysis/tests/fake_machine.h"

namespace {

using pmconf_test::Crashed;
using pmconf_test::FakeMachine;
using pmconf_test::ProgramExit;

// Writes, reads and deletes the checkpoint files on a fake machine that keeps them in a map, and
// compares the whole map afterwards. A write goes to the second file first, which then takes the
// first one's place, so a whole record is on disk at every point once one has been kept. The tests
// cover the bytes of the record, the reader's answer to good and damaged files, failing writes,
// and a crash after each file call followed by a new run. The checkpoint count tells the records
// apart.
const std::string dat = pmconf::checkpoint_file_name;
const std::string fresh_new = pmconf::checkpoint_new_file_name;
const std::string unreadable_text =
    "Error reading checkpoint file\r\nDelete __CFGCK.DAT and __CFGCK.NEW to start the analysis afresh\r\n";
const std::string create_error_text =
    "Error creating checkpoint file\r\n__CFGCK.DAT and __CFGCK.NEW must be files that can be written\r\n";

// The file is the structure's own bytes, so the record in memory can be compared with it directly.
std::string record_bytes(FakeMachine& m)
{
    return std::string(reinterpret_cast<const char*>(&m.state()), sizeof(pmconf::AnalysisState));
}

// A record as the first write of an analysis leaves it: the fresh state with a
// checksum and the count.
std::string first_record(uint16_t count)
{
    pmconf::AnalysisState s;
    pmconf::fresh_state(s);
    s.entry.rom_checksum = 0x12345678;
    s.checkpoint_count = count;
    return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}

// Gives the exit code if the step ends the program and -1 if it returns. Only ProgramExit is
// caught; a simulated crash passes through to the caller.
int exit_code_of(const std::function<void()>& step)
{
    try {
        step();
    } catch (const ProgramExit& e) {
        return e.code;
    }
    return -1;
}

TEST(CheckpointFile, HoldsTheRecordByteForByteAfterEachWrite)
{
    FakeMachine m;
    pmconf::fresh_state(m.state());
    // The count goes up before the record is written, so the file and the state in memory both
    // hold 1 afterwards.
    pmconf::write_checkpoint(m.analysis());
    EXPECT_EQ(m.state().checkpoint_count, 1);
    EXPECT_EQ(m.files.at(dat), record_bytes(m));

    m.state().trial_codeA = pmconf::unconfirmed;
    pmconf::write_checkpoint(m.analysis());
    const std::string& file = m.files.at(dat);
    // The size is asserted first because the lines below index into the file, up to byte 37.
    ASSERT_EQ(file.size(), 201u);
    EXPECT_EQ(file, record_bytes(m));
    EXPECT_EQ(file[32], 2);  // checkpoint_count, little-endian
    EXPECT_EQ(file[33], 0);
    EXPECT_EQ(file[37], 0);  // the changed trial byte
    EXPECT_EQ(m.files.count(fresh_new), 0u) << "the second file has taken the first one's place";
}

TEST(CheckpointFile, WhatTheReaderMakesOfTheFilesThere)
{
    // Byte 21 is a reserved byte that must be zero, and byte 0 is the entry's enable method. The
    // second has its own message, because an unknown method code keeps the A20 routine's refusal.
    std::string bad_reserved = first_record(3);
    bad_reserved[21] = 1;
    std::string unknown_enable = first_record(3);
    unknown_enable[0] = 9;
    // A second file alone is taken up and renamed if it is whole. If it is too short, it counts as
    // a first write that was cut off: the analysis starts afresh and the file stays. Too long or
    // corrupt, it ends the run, as a damaged first file does.
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        int status;  // -1: the read returns
        const char* printed;
        bool loaded;
        std::string state;  // the record loaded ("" for the fresh state)
        std::map<std::string, std::string> after;
    } cases[] = {
        {"no file", {}, -1, "", false, "", {}},
        {"a record", {{dat, first_record(3)}}, -1, "", true, first_record(3), {{dat, first_record(3)}}},
        {"a record and a byte behind it",
         {{dat, first_record(3) + "x"}},
         1,
         unreadable_text.c_str(),
         false,
         "",
         {{dat, first_record(3) + "x"}}},
        {"200 bytes",
         {{dat, first_record(3).substr(0, 200)}},
         1,
         unreadable_text.c_str(),
         false,
         "",
         {{dat, first_record(3).substr(0, 200)}}},
        {"empty", {{dat, ""}}, 1, unreadable_text.c_str(), false, "", {{dat, ""}}},
        {"a record the analysis never writes",
         {{dat, bad_reserved}},
         1,
         unreadable_text.c_str(),
         false,
         "",
         {{dat, bad_reserved}}},
        {"an enable method outside its table",
         {{dat, unknown_enable}},
         1,
         "_UNKNOWN_ A20 Enable method requested\r\n",
         false,
         "",
         {{dat, unknown_enable}}},
        {"only the second file, whole",
         {{fresh_new, first_record(4)}},
         -1,
         "",
         true,
         first_record(4),
         {{dat, first_record(4)}}},
        {"only the second file, cut short",
         {{fresh_new, first_record(1).substr(0, 100)}},
         -1,
         "",
         false,
         "",
         {{fresh_new, first_record(1).substr(0, 100)}}},
        {"only the second file, longer than a record",
         {{fresh_new, first_record(4) + "x"}},
         1,
         unreadable_text.c_str(),
         false,
         "",
         {{fresh_new, first_record(4) + "x"}}},
        {"only the second file, corrupt",
         {{fresh_new, bad_reserved}},
         1,
         unreadable_text.c_str(),
         false,
         "",
         {{fresh_new, bad_reserved}}},
        {"both files: the first decides",
         {{dat, first_record(3)}, {fresh_new, first_record(4)}},
         -1,
         "",
         true,
         first_record(3),
         {{dat, first_record(3)}, {fresh_new, first_record(4)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine m;
        m.files = c.files;
        pmconf::fresh_state(m.state());
        bool loaded = false;
        EXPECT_EQ(
            exit_code_of([&] { loaded = pmconf::read_checkpoint(m.analysis(), pmconf::ProcessorKind::cpu80286); }),
            c.status);
        EXPECT_EQ(m.printed, c.printed);
        if (c.status == -1) {
            EXPECT_EQ(loaded, c.loaded);
            std::string fresh;
            // Where no record is loaded, the state must still be the fresh one, so a file that was
            // passed over leaves no trace in memory.
            if (c.state.empty()) {
                pmconf::AnalysisState s;
                pmconf::fresh_state(s);
                fresh.assign(reinterpret_cast<const char*>(&s), sizeof s);
            }
            EXPECT_EQ(record_bytes(m), c.state.empty() ? fresh : c.state);
        }
        // Compared after a refusal too: the reader leaves a damaged file in place, and the message
        // asks the user to delete it.
        EXPECT_EQ(m.files, c.after);
    }
}

TEST(CheckpointFile, WriteErrorsEndTheRunAndLeaveTheKeptRecord)
{
    // 200 bytes is one short of the 201-byte record. The read-only rows run with both kinds of
    // rename, since DOS does not rename onto an existing file while a host may replace it.
    const struct {
        const char* name;
        std::function<void(FakeMachine&)> setup;
        std::string printed;
    } cases[] = {
        {"create fails", [](FakeMachine& m) { m.fail_create = true; }, create_error_text},
        {"short write", [](FakeMachine& m) { m.short_write = 200; }, "Error writing checkpoint file\r\n"},
        {"read-only record, DOS rename",
         [](FakeMachine& m) {
             m.read_only[dat] = true;
             m.rename_replaces = false;
         },
         create_error_text},
        {"read-only record, host rename", [](FakeMachine& m) { m.read_only[dat] = true; }, create_error_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine m;
        // The kept record has count 5 and the state in memory is fresh, so any byte of the new
        // record reaching this file would show.
        m.files[dat] = first_record(5);
        pmconf::fresh_state(m.state());
        c.setup(m);
        EXPECT_EQ(exit_code_of([&] { pmconf::write_checkpoint(m.analysis()); }), 1);
        EXPECT_EQ(m.printed, c.printed);
        EXPECT_EQ(m.files, (std::map<std::string, std::string>{{dat, first_record(5)}}))
            << "the kept record stays, and the second file is gone";
    }
}

TEST(CheckpointFile, ACrashAfterAnyFileCallOfAWriteLeavesThePreviousOrTheNewRecord)
{
    for (bool host_rename : {true, false}) {
        for (bool kept_before : {false, true}) {
            bool completed = false;
            // Moves the crash one file call further each time until the write gets through without
            // one. The limit of 10 stops the loop if the write never completes.
            for (int call = 1; !completed; ++call) {
                SCOPED_TRACE(std::string(host_rename ? "host rename" : "DOS rename") +
                             (kept_before ? ", a record kept" : ", the first write") + ", crash after call " +
                             std::to_string(call));
                ASSERT_LT(call, 10) << "the write sequence ends";
                FakeMachine m;
                // With DOS's rename the old record has to go before the second file can take its
                // name. A crash in between leaves the second file alone, and the reader must then
                // take that one up.
                m.rename_replaces = host_rename;
                if (kept_before) m.files[dat] = first_record(5);
                m.crash_after_file_call = call;
                pmconf::fresh_state(m.state());
                m.state().entry.rom_checksum = 0x12345678;
                // Memory matches the file, as in a run that has loaded its record: with 5 kept,
                // the write under test makes record 6; with none, record 1.
                m.state().checkpoint_count = kept_before ? 5 : 0;
                try {
                    pmconf::write_checkpoint(m.analysis());
                    completed = true;
                } catch (const Crashed&) {
                }

                // The next run.
                m.crash_after_file_call = 0;
                // A restarted program has lost its memory, so the state is reset and whatever is
                // found below comes from the files.
                pmconf::fresh_state(m.state());
                bool loaded = false;
                ASSERT_EQ(exit_code_of(
                              [&] { loaded = pmconf::read_checkpoint(m.analysis(), pmconf::ProcessorKind::cpu80286); }),
                          -1)
                    << m.printed;
                uint16_t count = m.state().checkpoint_count;
                if (completed) {
                    EXPECT_EQ(count, kept_before ? 6 : 1);
                    EXPECT_EQ(m.files.size(), 1u) << "only the record's file is left";
                } else if (kept_before) {
                    // Either record will do, but one must be there: a fresh state would show
                    // neither 5 nor 6. On a first write there is nothing to lose, so below no
                    // record at all is accepted too.
                    EXPECT_TRUE(count == 5 || count == 6) << count;
                } else {
                    EXPECT_TRUE(!loaded || count == 1) << count;
                }
                if (loaded) {
                    EXPECT_EQ(m.files.at(dat), record_bytes(m)) << "a recovered record is back in place";
                }
            }
        }
    }
}

// The driver's clean-up: both files go, the second one first, so that a crash
// between the two deletes leaves the record (a run resumes it as before the
// clean-up) and never the second file alone, which the reader would take up.
TEST(CheckpointFile, DeletingRemovesTheSecondFileFirst)
{
    FakeMachine m;
    m.files = {{dat, first_record(7)}, {fresh_new, first_record(8)}};
    m.crash_after_file_call = 1;
    // The crash comes right after the first delete, so the files left show which one went first.
    EXPECT_THROW(pmconf::delete_checkpoint_files(m), Crashed);
    EXPECT_EQ(m.files, (std::map<std::string, std::string>{{dat, first_record(7)}}));
    m.crash_after_file_call = 0;
    // The second clean-up starts with the second file already gone; it must get past that and
    // still delete the record.
    pmconf::delete_checkpoint_files(m);
    EXPECT_TRUE(m.files.empty());
}

}  // namespace
