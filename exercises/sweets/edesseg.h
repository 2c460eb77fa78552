// The sweets catalogue's records: a sweet, and the cake and ice cream kinds of it.
//
// Plain value classes: fixed-capacity text fields (code page 852, zero-ended, the
// capacity counts the terminator) and one float, reached only through their set
// and get operations. A set operation stores at most capacity - 1 characters of a
// longer text, so nothing is ever written past a field; a get operation copies
// the field with its terminator into a caller's buffer of at least the capacity.
#pragma once

#include <cstddef>
#include <cstring>

namespace sweets_detail {

// Copies a text of at most capacity - 1 characters and its terminator; a longer
// text is cut there. Only the copied characters and the terminator are written,
// and the source is never read beyond capacity - 1 bytes.
inline void copy_text(char* to, std::size_t capacity, const char* text)
{
    std::size_t length = strnlen(text, capacity - 1);
    std::memcpy(to, text, length);
    to[length] = '\0';
}

}  // namespace sweets_detail

class Edesseg {
public:
    void Setfajta(const char* fajtabe) { sweets_detail::copy_text(fajta, sizeof fajta, fajtabe); }
    void Getfajta(char* fajtaki) { sweets_detail::copy_text(fajtaki, sizeof fajta, fajta); }
    void Setnev(const char* nevbe) { sweets_detail::copy_text(nev, sizeof nev, nevbe); }
    void Getnev(char* nevki) { sweets_detail::copy_text(nevki, sizeof nev, nev); }
    void Sethutes(const char* hutesbe) { sweets_detail::copy_text(hutes, sizeof hutes, hutesbe); }
    void Gethutes(char* huteski) { sweets_detail::copy_text(huteski, sizeof hutes, hutes); }
    void Setcukor(float cukorbe) { cukor = cukorbe; }
    float Getcukor() { return cukor; }

private:
    char nev[20] = {};
    char fajta[20] = {};  // "torta" or "fagyi" as the program uses it
    char hutes[20] = {};  // the cooling answer, as typed
    float cukor = 0;
};

class Torta : public Edesseg {
public:
    void Setalak(const char* alakbe) { sweets_detail::copy_text(alak, sizeof alak, alakbe); }
    void Getalak(char* alakki) { sweets_detail::copy_text(alakki, sizeof alak, alak); }
    void Setfigura(const char* figurabe) { sweets_detail::copy_text(figura, sizeof figura, figurabe); }
    void Getfigura(char* figuraki) { sweets_detail::copy_text(figuraki, sizeof figura, figura); }

private:
    char alak[30] = {};
    char figura[10] = {};
};

class Fagylalt : public Edesseg {
public:
    void Setanyag(const char* anyagbe) { sweets_detail::copy_text(anyag, sizeof anyag, anyagbe); }
    void Getanyag(char* anyagki) { sweets_detail::copy_text(anyagki, sizeof anyag, anyag); }
    void Setdobozos(const char* dobozosbe) { sweets_detail::copy_text(dobozos, sizeof dobozos, dobozosbe); }
    void Getdobozos(char* dobozoski) { sweets_detail::copy_text(dobozoski, sizeof dobozos, dobozos); }

private:
    char anyag[20] = {};    // the flavour: "eper", "kiwi" or another word
    char dobozos[20] = {};  // boxed: "i" (yes) or "n" (no) as the program uses it
};
