// Lists the instruction forms of a linked DOS program (its ELF image) that an
// 80286 lacks and so raises INT 6 on: operand- and address-size prefixes (66h,
// 67h), the segment registers FS and GS (64h, 65h), and the 0Fh opcodes that
// came with the 80386. With --check, fails when a form is missing from the
// table of the forms the 80286 handler carries out. With --counts, weighs each
// instruction by how many times it ran instead of counting it once.
//
//   dos_instruction_forms [--check TABLE] [--list FILE] PROGRAM.ELF...
//   dos_instruction_forms --counts STEPS.BIN [--entries CHAINS.BIN] [--check TABLE] [--list FILE] PROGRAM.ELF
//   dos_instruction_forms --form-map FILE [--check TABLE] [--list FILE] PROGRAM.ELF
//
// The listing (forms with their counts per program) goes to FILE, or to the
// standard output; the forms missing from the table go to the standard error.
// A count file (STEPCNT.COM's STEPS.BIN) holds 65536 little-endian 32-bit
// counts, one for each offset of the program's code segment; --entries names
// one of a /C run (where chains of forms began, each an entry into the INT 6
// handler), and --form-map writes the map that such a run takes. The listing then
// gives, by the number of times they ran, the instructions run in the code, the
// share of 80386 forms and of each family of them, every form, most run first,
// and the routines where instructions ran, most run first.
//
// A form is its prefixes, its opcode (with the /digit of a group opcode) and
// whether its ModRM operand is a register or memory, e.g. "o32 8B/r mem mov".
// The disassembly is GNU objdump's, run on the file without a shell.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef DOS_OBJDUMP
#define DOS_OBJDUMP "objdump"
#endif

namespace {

struct Instruction {
    unsigned address = 0;
    std::vector<unsigned> bytes;
    std::string mnemonic;
};

bool is_prefix(unsigned byte)
{
    switch (byte) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3: return true;
    default: return false;
    }
}

// One-byte opcodes followed by a ModRM byte.
bool has_modrm(unsigned op)
{
    if (op < 0x40) return (op & 0x07) < 4;
    if (op == 0x62 || op == 0x63 || op == 0x69 || op == 0x6B) return true;
    if (op >= 0x80 && op <= 0x8F) return true;
    if (op >= 0xC0 && op <= 0xC1) return true;
    if (op >= 0xC4 && op <= 0xC7) return true;
    if (op >= 0xD0 && op <= 0xD3) return true;
    if (op >= 0xD8 && op <= 0xDF) return true;
    return op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF;
}

// 0Fh opcodes followed by a ModRM byte (the rest: jumps, push/pop FS/GS, ...).
bool has_modrm_0f(unsigned op)
{
    if (op >= 0x80 && op <= 0x8F) return false;
    if (op >= 0xC8 && op <= 0xCF) return false;
    switch (op) {
    case 0x05:
    case 0x06:
    case 0x08:
    case 0x09:
    case 0x0B:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA8:
    case 0xA9:
    case 0xAA: return false;
    default: return true;
    }
}

// Opcodes whose ModRM reg field selects the operation.
bool is_group(bool two_byte, unsigned op)
{
    if (two_byte) return op == 0x00 || op == 0x01 || op == 0xBA;
    return (op >= 0x80 && op <= 0x83) || op == 0x8F || op == 0xC0 || op == 0xC1 || op == 0xC6 || op == 0xC7 ||
           (op >= 0xD0 && op <= 0xD3) || op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF;
}

// The 0Fh opcodes an 80286 has (LLDT and the like, LAR, LSL, LOADALL, CLTS).
bool on_80286_0f(unsigned op) { return op <= 0x03 || op == 0x05 || op == 0x06; }

std::string hex(unsigned byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte & 0xFFu);
    return text;
}

// The form of an instruction the 80286 lacks, or "" for one it runs.
std::string form_of(const Instruction& in)
{
    // Named in one order whatever order the bytes stand in.
    bool o32 = false, a32 = false, fs = false, gs = false, rep = false, repne = false;
    size_t i = 0;
    for (; i < in.bytes.size() && is_prefix(in.bytes[i]); ++i) {
        switch (in.bytes[i]) {
        case 0x66: o32 = true; break;
        case 0x67: a32 = true; break;
        case 0x64: fs = true; break;
        case 0x65: gs = true; break;
        case 0xF2: repne = true; break;
        case 0xF3: rep = true; break;
        default: break;  // ES, CS, SS, DS overrides and LOCK: the 80286 has them
        }
    }
    bool needs_386 = o32 || a32 || fs || gs;
    std::string prefixes = std::string(o32 ? "o32 " : "") + (a32 ? "a32 " : "") + (fs ? "fs " : "") +
                           (gs ? "gs " : "") + (rep ? "rep " : "") + (repne ? "repne " : "");
    if (i >= in.bytes.size()) return needs_386 ? prefixes + "(prefix only)" : "";
    bool two_byte = in.bytes[i] == 0x0F;
    if (two_byte) {
        if (++i >= in.bytes.size()) return "0F (truncated)";
        if (!on_80286_0f(in.bytes[i])) needs_386 = true;
    }
    if (!needs_386) return "";
    unsigned op = in.bytes[i];
    std::string form = prefixes + (two_byte ? "0F" : "") + hex(op);
    bool modrm = two_byte ? has_modrm_0f(op) : has_modrm(op);
    if (modrm && i + 1 < in.bytes.size()) {
        unsigned m = in.bytes[i + 1];
        form += is_group(two_byte, op) ? "/" + std::to_string((m >> 3) & 7) : "/r";
        form += (m >> 6) == 3 ? " reg" : " mem";
    }
    return form + " " + in.mnemonic;
}

// Parses a line of `objdump -d -w`: "  58:\t66 bc fc ff 00 00 \tmov esp,...".
bool parse_line(const std::string& line, Instruction& out)
{
    size_t colon = line.find(":\t");
    if (colon == std::string::npos) return false;
    try {
        out.address = static_cast<unsigned>(std::stoul(line.substr(0, colon), nullptr, 16));
    } catch (const std::exception&) {
        return false;
    }
    size_t tab = line.find('\t', colon + 2);
    std::istringstream bytes(line.substr(colon + 2, tab == std::string::npos ? std::string::npos : tab - colon - 2));
    out.bytes.clear();
    std::string byte;
    while (bytes >> byte) out.bytes.push_back(static_cast<unsigned>(std::stoul(byte, nullptr, 16)));
    out.mnemonic.clear();
    if (tab != std::string::npos) {
        std::istringstream text(line.substr(tab + 1));
        std::string word;
        // Prefix words (o32, addr32, rep, data16, ...) stand before the mnemonic.
        while (text >> word) {
            if (word == "rep" || word == "repz" || word == "repnz" || word == "repe" || word == "repne" ||
                word == "lock" || word == "data32" || word == "addr32" || word == "data16" || word == "addr16" ||
                word.find("s:") == 2 || word == "fs" || word == "gs" || word == "cs" || word == "ds" || word == "es" ||
                word == "ss")
                continue;
            out.mnemonic = word;
            break;
        }
    }
    return !out.bytes.empty();
}

// objdump's text of one program, or exits with its failure.
std::string disassemble(const std::string& path)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::exit(2);
    pid_t child = fork();
    if (child == 0) {
        dup2(pipe_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        execlp(DOS_OBJDUMP, DOS_OBJDUMP, "-d", "-w", "-z", "-m", "i8086", "-M", "intel", "--", path.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "dos_instruction_forms: objdump failed on " << path << "\n";
        std::exit(2);
    }
    return text;
}

// The table: one form a line; "data SYMBOL" for bytes in the code segment
// that are no code, "native SYMBOL" for a routine that runs only on an 80386
// (chosen by a processor check), and "80286 FIRST LAST" for everything from
// symbol FIRST up to symbol LAST, code and data that nasm assembled as 80286
// code (the handler itself); all are left out of the check.
struct Table {
    std::set<std::string> forms;
    std::set<std::string> native;
    std::map<std::string, std::string> ranges;  // FIRST -> LAST
};

Table read_table(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << "dos_instruction_forms: cannot read " << path << "\n";
        std::exit(2);
    }
    Table table;
    std::string line;
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line.erase(0, start);
        if (line.rfind("native ", 0) == 0 || line.rfind("data ", 0) == 0) {
            table.native.insert(line.substr(line.find(' ') + 1));
        } else if (line.rfind("80286 ", 0) == 0) {
            std::istringstream names(line.substr(6));
            std::string first, last;
            if (!(names >> first >> last)) {
                std::cerr << "dos_instruction_forms: " << path << ": \"80286\" needs two symbols: " << line << "\n";
                std::exit(2);
            }
            table.ranges[first] = last;
        } else
            table.forms.insert(line);
    }
    return table;
}

// The routine a symbol line of objdump names ("00000000 <_start>:"), with the
// local labels of nasm (".loop") folded into the routine they belong to.
std::string routine_of(const std::string& line)
{
    size_t open = line.find('<');
    size_t close = line.rfind(">:");
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    std::string name = line.substr(open + 1, close - open - 1);
    size_t dot = name.find('.', 1);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// One instruction of a program's listing: where it stands, its form ("" for one
// the 80286 runs) and, when the table leaves its routine out, that routine.
struct Listed {
    unsigned address;
    std::string form;
    std::string routine;
    std::string left_out;  // the routine or stretch the table leaves out, or ""
};

std::vector<Listed> list_program(const std::string& program, const Table& table)
{
    std::vector<Listed> listed;
    std::istringstream text(disassemble(program));
    std::string line, routine, range, range_end;
    Instruction in;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == ':' && line.find('<') != std::string::npos) {
            std::string name = routine_of(line);
            if (!range.empty() && name == range_end) range.clear();
            if (auto found = table.ranges.find(name); range.empty() && found != table.ranges.end()) {
                range = name;
                range_end = found->second;
            }
            // Nasm's local labels (".fetch") stay in the routine they belong to.
            if (!name.empty() && name.find('.') == std::string::npos &&
                line.find("<" + routine + ".") == std::string::npos)
                routine = name;
            continue;
        }
        if (!parse_line(line, in)) continue;
        std::string left_out = !range.empty() ? range : table.native.count(routine) ? routine : "";
        listed.push_back({in.address, form_of(in), routine, left_out});
    }
    return listed;
}

// The family of a form: how the 80286 lacks it.
std::string family_of(const std::string& form)
{
    std::istringstream words(form);
    std::string word;
    bool a32 = false, o32 = false;
    while (words >> word) {
        if (word.rfind("0F", 0) == 0 && word.size() > 2) return "0Fh opcodes";
        if (word == "a32") a32 = true;
        if (word == "o32") o32 = true;
    }
    if (a32) return "32-bit addressing";
    return o32 ? "operand prefix only" : "FS or GS only";
}

constexpr size_t code_offsets = 65536;

// A count file: 65536 little-endian 32-bit counts, one for each code offset.
std::vector<uint64_t> read_counts(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || bytes.size() != code_offsets * 4) {
        std::cerr << "dos_instruction_forms: " << path << " is no count file (65536 32-bit counts)\n";
        std::exit(2);
    }
    std::vector<uint64_t> counts(code_offsets);
    for (size_t i = 0; i < code_offsets; ++i)
        counts[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 | uint64_t{bytes[4 * i + 3]} << 24;
    return counts;
}

std::string percent(uint64_t part, uint64_t whole)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%",
                  whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

// The names of a table of counts, the largest count first (names in order among equals).
std::vector<std::pair<uint64_t, std::string>> most_first(const std::map<std::string, uint64_t>& counts)
{
    std::vector<std::pair<uint64_t, std::string>> order;
    for (const auto& [name, n] : counts) order.push_back({n, name});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return order;
}

// How often each form ran: the instructions weighed by their counts. Every
// count is an instruction that ran; those at an offset where the listing has no
// instruction (objdump lost step in code that changes its own bytes, or the
// count file is of another build) are in the total and named apart.
// The form map of STEPCNT's /C: 8192 bytes, bit i (byte i/8, bit i mod 8) set
// where an instruction of an 80386 form that the table does not leave out starts.
bool write_form_map(const std::string& path, const std::vector<Listed>& listed)
{
    std::string map(code_offsets / 8, '\0');
    for (const Listed& in : listed)
        if (!in.form.empty() && in.left_out.empty() && in.address < code_offsets)
            map[in.address / 8] = static_cast<char>(map[in.address / 8] | 1 << (in.address % 8));
    std::ofstream out(path, std::ios::binary);
    out << map;
    out.close();
    return static_cast<bool>(out);
}

// With the counts of a /C run of STEPCNT (entries: where chains of forms
// began), each form also gets the handler's entries it began.
void list_runs(std::ostream& out, const std::string& program, const std::vector<Listed>& listed,
               const std::vector<uint64_t>& counts, const std::vector<uint64_t>& entries, const Table& table,
               bool check)
{
    std::map<std::string, uint64_t> runs, families, left_out, routines, begun, routine_entries;
    uint64_t listed_total = 0, forms_total = 0, entries_total = 0;
    for (const Listed& in : listed) {
        uint64_t n = in.address < code_offsets ? counts[in.address] : 0;
        listed_total += n;
        routines[in.routine] += n;
        if (!in.left_out.empty()) {
            left_out[in.left_out] += n;
        } else if (!in.form.empty()) {
            runs[in.form] += n;
            families[family_of(in.form)] += n;
            forms_total += n;
            uint64_t e = in.address < entries.size() ? entries[in.address] : 0;
            begun[in.form] += e;
            routine_entries[in.routine] += e;
            entries_total += e;
        }
    }
    uint64_t total = 0;
    for (uint64_t n : counts) total += n;
    size_t forms_run = 0;
    for (const auto& [form, n] : runs) forms_run += n != 0;

    out << program << ": " << total << " instructions run in the code, " << forms_total << " of them ("
        << percent(forms_total, total) << ") in 80386 forms, " << forms_run << " of its " << runs.size()
        << " forms run\n";
    if (!entries.empty()) {
        char per_entry[16];
        std::snprintf(per_entry, sizeof per_entry, "%.2f",
                      entries_total ? static_cast<double>(forms_total) / static_cast<double>(entries_total) : 0.0);
        out << "  entries into the handler: " << entries_total << " (" << per_entry << " forms an entry)\n";
    }
    for (const auto& [family, n] : families)
        out << "  family " << family << ": " << n << " (" << percent(n, total) << ")\n";
    for (const auto& [name, n] : left_out) out << "  left out: " << name << ", run " << n << " times\n";
    if (total > listed_total) {
        out << "  run where the listing has no instruction: " << total - listed_total << "\n";
        std::cerr << program << ": " << total - listed_total
                  << " instructions ran where the listing has none (code that changes its own bytes, or a count "
                     "file of another build)\n";
    }
    for (const auto& [n, form] : most_first(runs)) {
        bool known = !check || table.forms.count(form);
        out << "  " << n << "\t" << percent(n, total) << "\t";
        if (!entries.empty()) out << begun[form] << " entries\t";
        out << form << (known ? "" : "\t<- not in the table") << "\n";
    }
    // Where the instructions ran (all of them, 80286 ones too), for the routines that ran.
    for (const auto& [n, routine] : most_first(routines))
        if (n) {
            out << "  routine\t" << n << "\t" << percent(n, total) << "\t";
            if (!entries.empty()) out << routine_entries[routine] << " entries\t";
            out << routine << "\n";
        }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string table_path, list_path, counts_path, entries_path, map_path;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--check" && i + 1 < argc)
            table_path = argv[++i];
        else if (arg == "--list" && i + 1 < argc)
            list_path = argv[++i];
        else if (arg == "--counts" && i + 1 < argc)
            counts_path = argv[++i];
        else if (arg == "--entries" && i + 1 < argc)
            entries_path = argv[++i];
        else if (arg == "--form-map" && i + 1 < argc)
            map_path = argv[++i];
        else
            programs.push_back(arg);
    }
    const bool one_program = !counts_path.empty() || !map_path.empty();
    if (programs.empty() || (one_program && programs.size() != 1) || (!entries_path.empty() && counts_path.empty())) {
        std::cerr << "usage: dos_instruction_forms [--check TABLE] [--list FILE] PROGRAM.ELF...\n"
                     "       dos_instruction_forms --counts STEPS.BIN [--entries CHAINS.BIN] [--check TABLE] [--list "
                     "FILE] PROGRAM.ELF\n"
                     "       dos_instruction_forms --form-map FILE [--check TABLE] [--list FILE] PROGRAM.ELF\n";
        return 2;
    }
    Table table;
    if (!table_path.empty()) table = read_table(table_path);
    std::vector<uint64_t> counts;
    if (!counts_path.empty()) counts = read_counts(counts_path);
    std::vector<uint64_t> entries;
    if (!entries_path.empty()) entries = read_counts(entries_path);
    std::ofstream list_file;
    if (!list_path.empty()) {
        list_file.open(list_path);
        if (!list_file) {
            std::cerr << "dos_instruction_forms: cannot write " << list_path << "\n";
            return 2;
        }
    }
    std::ostream& out = list_path.empty() ? std::cout : list_file;

    int unknown = 0;
    for (const std::string& program : programs) {
        std::vector<Listed> listed = list_program(program, table);
        if (!map_path.empty() && !write_form_map(map_path, listed)) {
            std::cerr << "dos_instruction_forms: cannot write " << map_path << "\n";
            return 2;
        }
        std::map<std::string, unsigned> forms;
        std::map<std::string, unsigned> native_counts;
        for (const Listed& in : listed) {
            if (in.form.empty()) continue;
            if (!in.left_out.empty())
                ++native_counts[in.left_out];
            else
                ++forms[in.form];
        }
        for (const auto& [form, count] : forms) {
            if (table_path.empty() || table.forms.count(form)) continue;
            std::cerr << program << ": " << count << " x " << form << ": a form the 80286 handler does not know\n";
            ++unknown;
        }
        if (!counts.empty()) {
            list_runs(out, program, listed, counts, entries, table, !table_path.empty());
            continue;
        }
        unsigned total = 0;
        for (const auto& [form, count] : forms) total += count;
        out << program << ": " << total << " instructions in " << forms.size() << " forms\n";
        for (const auto& [form, count] : forms) {
            bool known = table_path.empty() || table.forms.count(form);
            out << "  " << count << "\t" << form << (known ? "" : "\t<- not in the table") << "\n";
        }
        for (const auto& [name, count] : native_counts)
            out << "  left out: " << name << ", " << count << " instructions\n";
    }
    if (unknown) {
        std::cerr << "dos_instruction_forms: " << unknown << " forms the 80286 handler does not know\n";
        return 1;
    }
    return 0;
}
