// The sweets classes: texts cut to their fields, inherited operations on the kinds.
#include "sweets/edesseg.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

namespace {

// One of each kind, so a text field's neighbours in both classes can be watched.
struct Catalogue {
    Torta t;
    Fagylalt f;
};

// capacity counts the terminating zero: a field of 20 keeps 19 characters. set and get hide which
// object and member a field belongs to, so one loop can test the fields of both classes.
struct TextField {
    const char* name;
    std::size_t capacity;
    std::function<void(Catalogue&, const char*)> set;
    std::function<void(Catalogue&, char*)> get;
};

// An entry's position makes its mark: the ten entries get m0 to m9, two characters each, which fit
// even the smallest field here, Torta figura with 10. A new text field needs an entry to be
// watched for stray writes.
const TextField fields[] = {
    {"Torta nev", 20, [](Catalogue& c, const char* s) { c.t.Setnev(s); }, [](Catalogue& c, char* b) { c.t.Getnev(b); }},
    {"Torta fajta", 20, [](Catalogue& c, const char* s) { c.t.Setfajta(s); },
     [](Catalogue& c, char* b) { c.t.Getfajta(b); }},
    {"Torta hutes", 20, [](Catalogue& c, const char* s) { c.t.Sethutes(s); },
     [](Catalogue& c, char* b) { c.t.Gethutes(b); }},
    {"Torta alak", 30, [](Catalogue& c, const char* s) { c.t.Setalak(s); },
     [](Catalogue& c, char* b) { c.t.Getalak(b); }},
    {"Torta figura", 10, [](Catalogue& c, const char* s) { c.t.Setfigura(s); },
     [](Catalogue& c, char* b) { c.t.Getfigura(b); }},
    {"Fagylalt nev", 20, [](Catalogue& c, const char* s) { c.f.Setnev(s); },
     [](Catalogue& c, char* b) { c.f.Getnev(b); }},
    {"Fagylalt fajta", 20, [](Catalogue& c, const char* s) { c.f.Setfajta(s); },
     [](Catalogue& c, char* b) { c.f.Getfajta(b); }},
    {"Fagylalt hutes", 20, [](Catalogue& c, const char* s) { c.f.Sethutes(s); },
     [](Catalogue& c, char* b) { c.f.Gethutes(b); }},
    {"Fagylalt anyag", 20, [](Catalogue& c, const char* s) { c.f.Setanyag(s); },
     [](Catalogue& c, char* b) { c.f.Getanyag(b); }},
    {"Fagylalt dobozos", 20, [](Catalogue& c, const char* s) { c.f.Setdobozos(s); },
     [](Catalogue& c, char* b) { c.f.Getdobozos(b); }},
};

// Every text field gets a short text of its own, so a write past one shows in another.
std::string mark(const TextField& field) { return "m" + std::to_string(&field - fields); }

// Overwrites the field under test too, so it has to run before the text being tested is set.
void mark_all(Catalogue& c)
{
    for (const TextField& field : fields) field.set(c, mark(field).c_str());
}

std::string get_text(Catalogue& c, const TextField& field)
{
    char buffer[64];
    // The filler exposes a getter that copies the whole field: after "torta" the zero is at index
    // 5, and index 6 must still hold '#'. 64 bytes leave room behind the longest text kept, 29
    // characters.
    std::memset(buffer, '#', sizeof buffer);
    field.get(c, buffer);
    EXPECT_EQ(buffer[std::strlen(buffer) + 1], '#') << field.name << ": the getter wrote past the terminator";
    return buffer;
}

void expect_marks_except(Catalogue& c, const TextField& changed)
{
    for (const TextField& field : fields) {
        if (&field == &changed) continue;
        EXPECT_EQ(get_text(c, field), mark(field)) << changed.name << " disturbed " << field.name;
    }
}

TEST(SweetsTextFields, StoreTextsUpToCapacityAndCutLongerOnes)
{
    for (const TextField& field : fields) {
        SCOPED_TRACE(field.name);
        const std::string fits(field.capacity - 1, 'a');
        // The last text is 35 characters too long: for capacity 20 it has 54, of which the 19
        // letters a must remain. A b in the result means the cut came too late.
        const std::string typed[] = {"", "torta", fits, fits + "bcdefghijklmnopqrstuvwxyz0123456789"};
        for (const std::string& text : typed) {
            auto c = std::make_unique<Catalogue>();  // on the heap: a write past it is caught
            mark_all(*c);
            field.set(*c, text.c_str());
            EXPECT_EQ(get_text(*c, field), text.substr(0, field.capacity - 1))
                << "typed " << text.size() << " characters";
            expect_marks_except(*c, field);
        }
    }
}

TEST(SweetsTextFields, AreEmptyInANewObject)
{
    // Storage full of stale bytes, as a record array's memory may be.
    alignas(Catalogue) unsigned char storage[sizeof(Catalogue)];
    std::memset(storage, 'x', sizeof storage);
    // Without parentheses only the constructors write to the storage; Catalogue() would zero it
    // first and hide a member they leave unset.
    Catalogue* c = new (storage) Catalogue;
    for (const TextField& field : fields) EXPECT_EQ(get_text(*c, field), "") << field.name;
    EXPECT_EQ(c->t.Getcukor(), 0.0f);
    EXPECT_EQ(c->f.Getcukor(), 0.0f);
    // Placement new has no matching delete, so the destructor is called by hand; the array itself
    // goes with the function.
    c->~Catalogue();
}

TEST(SweetsTextFields, KeepCodePage852BytesUnchanged)
{
    Fagylalt f;
    // The literals are split because a hex escape takes in every hex digit that follows: "\xA0f"
    // in one piece would be a single escape.
    const char cp852[] =
        "\xA0"
        "f\xA3"
        "gy\x8B"
        " \xFB";  // áfúgyő ű
    f.Setanyag(cp852);
    char back[20];
    f.Getanyag(back);
    EXPECT_STREQ(back, cp852);
}

TEST(SweetsSugar, ComesBackBitForBitOnEveryKind)
{
    const float values[] = {12.5f, -0.0f, 1e-45f, 3.4028235e38f, std::nanf("7"), 0.1f};
    for (float value : values) {
        Edesseg e;
        Torta t;
        Fagylalt f;
        e.Setcukor(value);
        t.Setcukor(value);
        f.Setcukor(value);
        // Bits are compared because == would accept 0.0 for -0.0 and reject a NaN that came back
        // intact.
        const auto bits = std::bit_cast<std::uint32_t>(value);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(e.Getcukor()), bits);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(t.Getcukor()), bits);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f.Getcukor()), bits);
    }
}

}  // namespace
