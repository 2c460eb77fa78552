// sweets: cakes and ice creams typed in through the console streams, then a
// query of their sugar contents.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/console_stream.h"
#include "sweets/edesseg.h"
#include "sweets/float_text.h"

namespace {

constexpr std::size_t word_capacity = 60;  // 59 characters and the terminator

// Word extraction: leading white space skipped, one word taken up to the next
// white space. A longer word keeps its first 59 characters (the rest of it is
// not left for the next question); on a failed stream the word is empty.
void read_word(char (&adat)[word_capacity])
{
    std::string word;
    std::cin >> word;
    std::size_t length = std::min(word.size(), word_capacity - 1);
    std::memcpy(adat, word.data(), length);
    adat[length] = '\0';
}

// Number extraction into a 16-bit int or a float. When nothing converts the
// target keeps its value and the stream stays failed, so every later read takes
// nothing. A number beyond the type's range is held at the limit of its sign,
// and the dialogue goes on.
template <typename Number> void read_number(Number& target)
{
    bool was_good = static_cast<bool>(std::cin);
    Number value{};
    std::cin >> value;
    if (std::cin) {
        target = value;
        return;
    }
    bool held_at_limit = value == std::numeric_limits<Number>::max() || value == std::numeric_limits<Number>::lowest();
    if (was_good && held_at_limit) {
        std::cin.clear(std::cin.rdstate() & ~std::ios_base::failbit);
        target = value;
    }
}

// A total beyond the float range is held at the largest float of its sign, as
// a sugar answer beyond it is.
float add_sugar(float total, float sugar)
{
    float sum = total + sugar;
    return std::isinf(sum) ? std::copysign(FLT_MAX, sum) : sum;
}

}  // namespace

int main()
{
    exercises::ConsoleStreams streams;
    std::cin.unsetf(std::ios_base::basefield);  // 010 is eight, 0x10 sixteen

    std::int16_t nt = 0;
    std::int16_t nf = 0;
    std::int16_t n;
    std::int16_t i;
    char adat[word_capacity];
    float x = 0;
    float z = 0;
    float y;
    float atlag;

    exercises::clear_screen();
    std::cout << "\t\t\t\t Minta Márton  K3vbm7\n"
              << "\t\t\t\t G1-BV1\n"
              << "\t\t\t\t 11. számú feladat.\n\n"
              << "\t\t\t\t   Édesség osztály\n";
    std::cout << "Hány Torta van?";
    read_number(nt);
    std::cout << "Hány Fagyi van?";
    read_number(nf);

    // A negative count announces no records. Each kind's array has room for
    // every entry, so entry i is stored at index i whatever kinds are typed.
    n = static_cast<std::int16_t>(std::min(std::max(0, int{nt}) + std::max(0, int{nf}), int{INT16_MAX}));
    std::vector<Torta> t(n);
    std::vector<Fagylalt> f(n);
    std::vector<Edesseg> e(n);

    std::cout << "Feltöltés:\n";
    y = 0;
    for (i = 0; i < n; i++) {
        std::cout << "Milyen Fajta Édesség?(torta/fagyi):" << std::endl;
        read_word(adat);
        e[i].Setfajta(adat);
        e[i].Getfajta(adat);
        if (std::strcmp(adat, "torta") == 0) {
            std::cout << "A Torta neve:" << std::endl;
            read_word(adat);
            t[i].Setnev(adat);
            std::cout << "A Torta cukortartalma:" << std::endl;
            read_number(x);
            t[i].Setcukor(x);
            y = add_sugar(y, x);
            std::cout << "Hűtést igényel?:" << std::endl;
            read_word(adat);
            t[i].Sethutes(adat);
            std::cout << "Milyen a Torta alakja?" << std::endl;
            read_word(adat);
            t[i].Setalak(adat);
            std::cout << "Milyen figura rátét van rajta?" << std::endl;
            read_word(adat);
            t[i].Setfigura(adat);
        } else if (std::strcmp(adat, "fagyi") == 0) {
            std::cout << "A Fagyi neve:" << std::endl;
            read_word(adat);
            f[i].Setnev(adat);
            std::cout << "A Fagyi cukortartalma:" << std::endl;
            read_number(z);
            f[i].Setcukor(z);
            std::cout << "Hűtést igényel?:" << std::endl;
            read_word(adat);
            f[i].Sethutes(adat);
            std::cout << "A fagyi Dobozos?(i/n)" << std::endl;
            read_word(adat);
            f[i].Setdobozos(adat);
            std::cout << "Milyen Fagyi?(eper,kiwi,egyéb...)" << std::endl;
            read_word(adat);
            f[i].Setanyag(adat);
        }
    }

    std::cout << "\nLekérdezés\n";
    // With no cakes announced the average of nothing is shown as 0.
    atlag = nt != 0 ? y / nt : 0;
    std::cout << "öszes cukortartam: " << float_text(y);
    std::cout << "\na Torták átlagos cukortartalma:" << float_text(atlag);

    // The ice creams are the entries whose kind is "fagyi", in entry order.
    char anyag[20];
    char dobozos[20];
    for (i = 0; i < n; i++) {
        e[i].Getfajta(adat);
        if (std::strcmp(adat, "fagyi") != 0) continue;
        f[i].Getanyag(anyag);
        f[i].Getdobozos(dobozos);
        if (std::strcmp(dobozos, "i") != 0) continue;
        if (std::strcmp(anyag, "eper") == 0)
            std::cout << "\n a dobozos eper fagyi cukortartalma: " << float_text(f[i].Getcukor());
        else if (std::strcmp(anyag, "kiwi") == 0)
            std::cout << "\n a dobozos kiwi fagyi cukortartalma: " << float_text(f[i].Getcukor());
    }

    std::cout.flush();
    exercises::wait_key();
    exercises::wait_key();
    return 0;
}
