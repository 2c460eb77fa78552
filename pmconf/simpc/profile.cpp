// Machine profiles from TOML: every field checked, every error naming its field.
#include "simpc/profile.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <sstream>
#include <utility>

#include <toml++/toml.h>

#include "analysis/machine_services.h"
#include "simpc/catalogue.h"
#include "simpc/regular_file.h"

namespace simpc {

namespace {

// 15 * 1024 = 15360 KB above the first megabyte, which together make the 16 MB that 24 address
// lines reach. It is the upper limit for extended_kb.
constexpr uint32_t max_extended_kb = 15 * 1024;  // a 24-bit address bus
// 1048576 bytes. The same limit bounds the file read and the text handed to the parser; the
// messages spell it out as "1 MB", so a new value has to be carried into them by hand.
constexpr size_t max_profile_bytes = 1 << 20;
constexpr size_t max_text = 200;

// Machine profiles are ASCII text, after a UTF-8 byte-order mark if one leads:
// their settings need nothing else, and toml++ 3.3's tables of non-ASCII
// whitespace and key characters end in undefined behaviour for some characters.
// Returns the text without the mark, or throws naming the first other byte.
std::string_view ascii_text(std::string_view text, const std::string& source)
{
    // The mark must go first: its three bytes are all above 7Fh and the loop below would refuse
    // them. The result is a view into the caller's text, which has to outlive it.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the cast a platform with signed char would see byte E9h as a negative number,
        // less than 80h, and let it pass.
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) continue;
        size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(i), '\n'));
        std::ostringstream msg;
        // The line number is written before std::hex takes effect, so it stays decimal while the
        // byte prints as, say, E9h.
        msg << source << ":" << line << ": not ASCII text, not a machine profile (byte " << std::hex << std::uppercase
            << static_cast<unsigned>(byte) << "h)";
        throw ProfileError(msg.str());
    }
    return text;
}

// Reads the fields of one table, remembering which keys were used so that a
// misspelt key is an error instead of a silently ignored setting.
class Fields {
public:
    // The table is held by reference and must outlive this object. The prefix carries its own dot:
    // "kbc." and the key "a20" are reported as 'kbc.a20', while the root table passes an empty
    // prefix.
    Fields(const toml::table& table, std::string source, std::string prefix)
        : table_(table), source_(std::move(source)), prefix_(std::move(prefix))
    {}

    [[noreturn]] void fail(std::string_view key, const std::string& why) const
    {
        throw ProfileError(source_ + ": field '" + prefix_ + std::string(key) + "': " + why);
    }

    // Each reader looks its key up here, which marks the key as known whether or not it is
    // present. An absent key gives null, and the readers then leave their output alone, so the
    // value it already held stands as the default.
    const toml::node* find(std::string_view key)
    {
        used_.insert(std::string(key));
        return table_.get(key);
    }

    void boolean(std::string_view key, bool& out)
    {
        if (const toml::node* n = find(key)) {
            auto v = n->value<bool>();
            // toml++'s value<bool>() also converts from other types, so the type test is what
            // keeps an integer 1 from passing as true.
            if (!n->is_boolean() || !v) fail(key, "expected true or false");
            out = *v;
        }
    }

    // The range is checked in 64 bits, before the cast narrows the value: with limits 0 to 255,
    // 300 is refused instead of wrapping to 44. The caller's limits must therefore fit in T.
    template <typename T> void integer(std::string_view key, T& out, int64_t low, int64_t high)
    {
        if (const toml::node* n = find(key)) {
            if (!n->is_integer()) fail(key, "expected an integer");
            int64_t v = *n->value<int64_t>();
            if (v < low || v > high) {
                std::ostringstream range;
                range << "expected a value from " << low << " to " << high;
                fail(key, range.str());
            }
            out = static_cast<T>(v);
        }
    }

    // An absent key leaves the optional as it was, so "not set" stays distinct from an explicit 0.
    // The second lookup inside integer() does no harm, since the used keys are a set.
    template <typename T> void optional_byte(std::string_view key, std::optional<T>& out)
    {
        if (find(key)) {
            T v{};
            integer(key, v, 0, 255);
            out = v;
        }
    }

    void text(std::string_view key, std::string& out, size_t max_length = max_text)
    {
        if (const toml::node* n = find(key)) {
            if (!n->is_string()) fail(key, "expected a text");
            std::string v = *n->value<std::string>();
            if (v.size() > max_length) fail(key, "longer than " + std::to_string(max_length) + " characters");
            out = std::move(v);
        }
    }

    // A printable ASCII text that goes into the ROM.
    void rom_text(std::string_view key, std::string& out, size_t max_length)
    {
        text(key, out, max_length);
        // The check looks at the decoded string, because a TOML escape written in pure ASCII can
        // still produce a control or non-ASCII character. It also runs when the key is absent, so
        // a default text has to meet the same rule.
        for (unsigned char c : out)
            if (c < 0x20 || c > 0x7E) fail(key, "only printable ASCII characters can stand in the ROM");
    }

    // The match is exact, case included. `all` grows with each name passed over, so it is complete
    // when no name matched: "Split" for code9_unwind reports "expected one of standard, split".
    template <typename E>
    void choice(std::string_view key, E& out, std::initializer_list<std::pair<const char*, E>> names)
    {
        if (find(key)) {
            std::string v;
            text(key, v);
            std::string all;
            for (const auto& [name, value] : names) {
                if (v == name) {
                    out = value;
                    return;
                }
                all += all.empty() ? "" : ", ";
                all += name;
            }
            fail(key, "expected one of " + all);
        }
    }

    // A sub-table, or null when it is absent.
    const toml::table* subtable(std::string_view key)
    {
        // This marks only the table's own name as used in the parent. The keys inside need a
        // Fields of their own and its own reject_unknown().
        const toml::node* n = find(key);
        if (!n) return nullptr;
        if (!n->is_table()) fail(key, "expected a table");
        return n->as_table();
    }

    // Call this after the last read of the table: a key not looked up by then counts as unknown,
    // even a valid one.
    void reject_unknown() const
    {
        for (const auto& [key, node] : table_) {
            (void)node;
            if (!used_.count(std::string(key.str()))) fail(key.str(), "unknown field");
        }
    }

    const std::string& source() const { return source_; }

private:
    const toml::table& table_;
    std::string source_;
    std::string prefix_;
    std::set<std::string> used_;
};

constexpr std::initializer_list<std::pair<const char*, StepEffect>> step_effects = {
    {"none", StepEffect::none},
    {"hang", StepEffect::hang},
    {"kill_keyboard", StepEffect::kill_keyboard},
    {"kill_keyboard_until_pulse", StepEffect::kill_keyboard_until_pulse},
};

void parse_clock(Fields& f, MachineProfile& p)
{
    std::string clock;
    // An absent clock must return here, since the empty string would fail the parse below and turn
    // a missing setting into an error.
    if (!f.find("clock")) return;
    f.text("clock", clock, 8);
    unsigned h = 0, m = 0, s = 0;
    char c1 = 0, c2 = 0, extra = 0;
    std::istringstream in(clock);
    in >> h >> c1 >> m >> c2 >> s;
    // The stream test comes first, and the read of `extra` last, so that it only looks for
    // trailing characters once the rest is valid: "1:2:3x" fails on the x. Single digits pass, so
    // "7:5:0" is accepted. A minus sign wraps to a huge unsigned number, which the range tests
    // refuse.
    if (!in || c1 != ':' || c2 != ':' || h > 23 || m > 59 || s > 59 || (in >> extra))
        f.fail("clock", "expected a time of day as HH:MM:SS");
    p.clock_hours = pmconf::to_bcd(h);
    p.clock_minutes = pmconf::to_bcd(m);
    p.clock_seconds = pmconf::to_bcd(s);
}

void parse_kbc(Fields& f, KbcProfile& k)
{
    f.integer("accept_us", k.accept_us, 0, 1000000);
    f.boolean("never_accepts", k.never_accepts);
    f.choice(
        "a20", k.a20,
        {{"output_port", KbcA20::output_port}, {"after_pulse", KbcA20::after_pulse}, {"ignored", KbcA20::ignored}});
    f.choice("after_output_port", k.after_output_port, step_effects);
    f.choice("after_pulse", k.after_pulse, step_effects);
    // The shared step_effects table lets this name through, so it is refused here, where the pulse
    // would be both the cause and the cure.
    if (k.after_pulse == StepEffect::kill_keyboard_until_pulse)
        f.fail("after_pulse", "a pulse cannot kill the keyboard until the next pulse");
}

void parse_restart(Fields& f, RestartProfile& r)
{
    if (const toml::node* n = f.find("codes")) {
        const toml::array* codes = n->as_array();
        if (!codes) f.fail("codes", "expected a list of shutdown codes, such as [0x09, 0x0A]");
        // A list that is present replaces the defaults as a whole: [0x0A] leaves code 9
        // unhonoured, and an empty list leaves both so. Repeated codes change nothing.
        r.honours_code9 = r.honours_codeA = false;
        for (const toml::node& c : *codes) {
            auto v = c.value<int64_t>();
            if (!c.is_integer() || !v || (*v != 0x09 && *v != 0x0A))
                f.fail("codes", "only the shutdown codes 0x09 and 0x0A can be honoured");
            (*v == 0x09 ? r.honours_code9 : r.honours_codeA) = true;
        }
    }
    f.choice("code9_unwind", r.code9_unwind, {{"standard", Code9Unwind::standard}, {"split", Code9Unwind::split}});
    f.boolean("enables_interrupts", r.enables_interrupts);
    f.optional_byte("master_mask", r.sets_master_mask);
    f.optional_byte("slave_mask", r.sets_slave_mask);
    f.boolean("touchdown", r.touchdown);
    f.integer("touchdown_segment", r.touchdown_segment, 0x1000, 0x9000);
    f.integer("reset_us", r.reset_us, 1, 10000000);
    f.integer("code9_us", r.code9_us, 0, 10000000);
    f.integer("codeA_us", r.codeA_us, 0, 10000000);
}

void parse_rom(Fields& f, RomProfile& r, const std::string& base_directory)
{
    f.text("image", r.image, 4096);
    // A relative image path is taken from the profile's directory: "bios.bin" named in
    // machines/a.toml becomes machines/bios.bin. With no base directory, as for a catalogue
    // profile, the path stays as written.
    if (!r.image.empty() && r.image[0] != '/' && !base_directory.empty()) r.image = base_directory + "/" + r.image;
    f.rom_text("id_text", r.id_text, 120);
    f.integer("reset_offset", r.reset_offset, 0, 0xFFFF);
    f.integer("reset_segment", r.reset_segment, 0, 0xFFFF);
    f.integer("model", r.model, 0, 255);
    f.rom_text("date", r.date, 8);
    f.optional_byte("vectra", r.vectra_kind);
    f.integer("seed", r.seed, 0, 0xFFFFFFFF);
}

MachineProfile parse_with_base(std::string_view text, const std::string& source, const std::string& base_directory)
{
    // Text that comes through parse_profile has not passed the file reader's limit, so the size is
    // tested here too, before any byte is scanned.
    if (text.size() > max_profile_bytes) throw ProfileError(source + ": larger than 1 MB, not a machine profile");
    text = ascii_text(text, source);
    toml::table root;
    try {
        // The parser's own exception is turned into a ProfileError with source and line, so
        // callers meet syntax errors and field errors as one type.
        root = toml::parse(text, source);
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << source << ":" << e.source().begin.line << ": " << e.description();
        throw ProfileError(msg.str());
    }

    MachineProfile p;
    Fields f(root, source, "");
    f.text("name", p.name, 40);
    f.text("description", p.description);
    f.choice("cpu", p.cpu, {{"8086", CpuType::i8086}, {"80286", CpuType::i80286}, {"80386", CpuType::i80386}});
    f.integer("mhz", p.mhz, 1, 1000);
    f.integer("extended_kb", p.extended_kb, 0, max_extended_kb);
    f.boolean("ps2", p.ps2);
    f.boolean("virtual_8086", p.virtual_8086);
    f.choice("expanded_memory", p.ems,
             {{"none", ExpandedMemory::none},
              {"without_vcpi", ExpandedMemory::without_vcpi},
              {"with_vcpi", ExpandedMemory::with_vcpi}});
    f.integer("key_ms", p.key_ms, 0, 600000);
    parse_clock(f, p);

    // Each sub-table follows the same pattern: look it up through the root, read it with its own
    // Fields, then reject what was not read. An absent table keeps all its defaults.
    if (const toml::table* t = f.subtable("a20")) {
        Fields a(*t, source, "a20.");
        a.boolean("port92", p.port92);
        a.choice("port92_effect", p.after_port92_write, step_effects);
        a.boolean("port_f2", p.port_f2);
        a.reject_unknown();
    }
    if (const toml::table* t = f.subtable("kbc")) {
        Fields k(*t, source, "kbc.");
        parse_kbc(k, p.kbc);
        k.reject_unknown();
    }
    if (const toml::table* t = f.subtable("pic")) {
        Fields k(*t, source, "pic.");
        k.integer("master_mask", p.master_mask, 0, 255);
        k.integer("slave_mask", p.slave_mask, 0, 255);
        k.reject_unknown();
    }
    if (const toml::table* t = f.subtable("restart")) {
        Fields r(*t, source, "restart.");
        parse_restart(r, p.restart);
        r.reject_unknown();
    }
    if (const toml::table* t = f.subtable("rom")) {
        Fields r(*t, source, "rom.");
        parse_rom(r, p.rom, base_directory);
        r.reject_unknown();
    }
    // This has to follow every root lookup, the sub-table names included; a key first read below
    // this line would already have been refused.
    f.reject_unknown();

    // Rules between fields are tested on the final values, so defaults count as well. The two work
    // together: with_vcpi requires virtual_8086, which requires an 80386, so a VCPI profile for an
    // 80286 fails whichever way virtual_8086 is set.
    if (p.virtual_8086 && p.cpu != CpuType::i80386) f.fail("virtual_8086", "virtual-8086 mode needs an 80386");
    if (p.ems == ExpandedMemory::with_vcpi && !p.virtual_8086)
        f.fail("expanded_memory", "a VCPI server runs DOS in virtual-8086 mode: set virtual_8086 = true");
    return p;
}

}  // namespace

MachineProfile parse_profile(std::string_view toml_text, const std::string& source)
{
    return parse_with_base(toml_text, source, "");
}

MachineProfile load_profile_file(const std::string& path)
{
    std::string text;
    switch (read_regular_file(path, max_profile_bytes, text)) {
    case FileRead::read: break;
    case FileRead::cannot_open: throw ProfileError(path + ": cannot open the machine profile file");
    case FileRead::not_regular: throw ProfileError(path + ": not a regular file, not a machine profile");
    case FileRead::too_large: throw ProfileError(path + ": larger than 1 MB, not a machine profile");
    case FileRead::cannot_read: throw ProfileError(path + ": cannot read the machine profile file");
    }
    // "machines/a.toml" gives "machines"; a name without a slash gives an empty base, which leaves
    // a relative image path to the working directory.
    std::string::size_type slash = path.rfind('/');
    std::string base = slash == std::string::npos ? "" : path.substr(0, slash);
    return parse_with_base(text, path, base);
}

MachineProfile resolve_profile(const std::string& name_or_path)
{
    // A slash anywhere or a ".toml" ending with something before it means a file; anything else is
    // a catalogue name. A file in the working directory without that ending therefore has to be
    // given as "./name".
    bool is_path = name_or_path.find('/') != std::string::npos ||
                   (name_or_path.size() > 5 && name_or_path.ends_with(".toml"));
    if (is_path) return load_profile_file(name_or_path);
    if (const CatalogueEntry* e = find_catalogue_entry(name_or_path))
        return parse_profile(e->toml, "catalogue profile " + std::string(e->name));
    std::string names;
    for (const CatalogueEntry& e : catalogue()) names += std::string(names.empty() ? "" : ", ") + e.name;
    throw ProfileError("PMCONF_MACHINE: no machine named '" + name_or_path + "' (the catalogue has: " + names + ")");
}

}  // namespace simpc
