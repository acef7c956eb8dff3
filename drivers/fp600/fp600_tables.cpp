#include "drivers/fp600/fp600_tables.h"

namespace kelvora::drivers::fp600 {

const framed::LetterMap &letterMap()
{
    // Rows in the order of the Cyrillic alphabet; a lookup takes the first match.
    static const framed::LetterMap map = {
        {65, 97, 192, 224, 65, 97},     // A
        {66, 98, 193, 225, 66, 98},     // B
        {86, 118, 194, 226, 86, 118},   // V
        {71, 103, 195, 227, 71, 103},   // G
        {68, 100, 196, 228, 68, 100},   // D
        {209, 208, 128, 144, 218, 250}, // Đ
        {69, 101, 197, 229, 69, 101},   // E
        {166, 167, 198, 230, 219, 251}, // Ž
        {90, 122, 199, 231, 90, 122},   // Z
        {73, 105, 200, 232, 73, 105},   // I
        {74, 106, 163, 188, 74, 106},   // J
        {75, 107, 202, 234, 75, 107},   // K
        {76, 108, 203, 235, 76, 108},   // L
        {250, 253, 138, 154, 0, 0},     // LJ
        {77, 109, 204, 236, 77, 109},   // M
        {78, 110, 205, 237, 78, 110},   // N
        {251, 254, 140, 156, 0, 0},     // NJ
        {79, 111, 206, 238, 79, 111},   // O
        {80, 112, 207, 239, 80, 112},   // P
        {82, 114, 208, 240, 82, 114},   // R
        {83, 115, 209, 241, 83, 115},   // S
        {84, 116, 210, 242, 84, 116},   // T
        {143, 134, 142, 158, 220, 252}, // Ć
        {85, 117, 211, 243, 85, 117},   // U
        {70, 102, 212, 244, 70, 102},   // F
        {72, 104, 213, 245, 72, 104},   // H
        {67, 99, 214, 246, 67, 99},     // C
        {172, 159, 215, 247, 221, 253}, // Č
        {252, 255, 143, 159, 0, 0},     // DŽ
        {230, 231, 216, 248, 222, 254}, // Š
    };
    return map;
}

const std::vector<std::string> &taxLetters()
{
    // Windows-1251 А Г Д Ђ Е Ж И Ј К, sent as they are on either page.
    static const std::vector<std::string> letters = {"\xC0", "\xC3", "\xC4", "\x80", "\xC5",
                                                     "\xC6", "\xC8", "\xA3", "\xCA"};
    return letters;
}

const framed::DeviceModel &deviceModel()
{
    static const framed::DeviceModel model = [] {
        framed::DeviceModel m;
        m.titlePrefix = "Greska [Fp600:";
        m.statusTests = {
            {0, 1, true, 11},  {0, 2, true, 12},  {0, 3, true, 13},  {0, 4, true, 14},
            {1, 0, true, 20},  {1, 1, true, 21},  {1, 4, true, 24},  {2, 0, true, 30},
            {2, 2, true, 32},  {4, 0, true, 50},  {4, 2, true, 52},  {4, 4, true, 54},
            {5, 0, true, 60},  {5, 1, false, 61}, {5, 2, true, 62},  {5, 3, false, 63},
            {5, 4, false, 64}, {5, 5, false, 65},
        };
        m.statusTexts = {
            {10, "Sintaksana greska"},
            {11, "Neispravna komanda"},
            {12, "Datum i vreme nisu zadati"},
            {13, "Displej nije povezan"},
            {14, "Neispravan mehanizam stampaca"},
            {20, "Preveliki iznos"},
            {21, "Komanda nije dozvoljena u zadatom fiskalnom modu"},
            {24, "Bitna promena na RAM memoriji"},
            {25, "Poklopac stampaca otvoren"},
            {30, "Nema papira"},
            {31, "Preostalo je malo papira"},
            {32, "Nema papira na kontrolnoj traci"},
            {33, "Otvoren fiskalni isecak"},
            {34, "Preostalo je malo papira na kontrolnoj traci"},
            {35, "Otvoren nefiskalni isecak"},
            {50, "Greska pri upisu podataka u FM"},
            {52, "Fiskalni modul ne postoji"},
            {53, "Preostalo je manje od 50 upisa u FM"},
            {54, "FM popunjena"},
            {60, "FM u rezimu READONLY"},
            {61, "FM formatirana"},
            {62, "Poslednji dnevni izvestaj nije uspesno izveden"},
            {63, "Stampac nije u fiskalnom modu"},
            {64, "Stampac nema zadate poreske stope"},
            {65, "Serijski broj i broj fiskalne memorije nisu programirani"},
        };
        return m;
    }();
    return model;
}

} // namespace kelvora::drivers::fp600
