/*
 * Supplies the fixed tables and settings for three printer models: letter map, tax letters, status
 * tests with their texts, and the fields of FamilyModel. FP550 starts as a copy of the finished
 * FP600 model and changes what differs, while DP25 starts from FamilyModel's own defaults, so an
 * edit to FP600 can reach FP550 but not DP25. The tables are function-local statics, built on the
 * first call and returned by const reference, which lets one use another whatever the order of
 * start-up.
 */
#include "drivers/fp600/fp600_tables.h"

#include "core/codepage.h"

namespace kelvora::drivers::fp600 {

// Keep the six numbers of a row in their places: the same number recurs in different columns (250
// is sixth in one row and first in another), so it has meaning only together with its column.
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

namespace {

const std::vector<framed::StatusTest> &fp600Tests()
{
    // The last number of a row follows from the first two: {4, 2} gives (4 + 1) * 10 + 2 = 52. It
    // is also the key of the message in fp600Texts(), so a row added here needs a text there.
    static const std::vector<framed::StatusTest> tests = {
        {0, 1, true, 11},  {0, 2, true, 12},  {0, 3, true, 13},  {0, 4, true, 14},
        {1, 0, true, 20},  {1, 1, true, 21},  {1, 4, true, 24},  {2, 0, true, 30},
        {2, 2, true, 32},  {4, 0, true, 50},  {4, 2, true, 52},  {4, 4, true, 54},
        {5, 0, true, 60},  {5, 1, false, 61}, {5, 2, true, 62},  {5, 3, false, 63},
        {5, 4, false, 64}, {5, 5, false, 65},
    };
    return tests;
}

const std::map<int, std::string> &fp600Texts()
{
    // Holds more texts than fp600Tests() has rows: 10, 25, 31, 33, 34, 35 and 53 have no test
    // there. fp550Model() adds the row for 25 and relies on its text being here.
    static const std::map<int, std::string> texts = {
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
    return texts;
}

} // namespace

const FamilyModel &fp600Model()
{
    static const FamilyModel model = [] {
        // Fields not set below keep FamilyModel's defaults, and FP550 takes them over through its
        // copy unless it sets its own.
        FamilyModel m;
        m.device.titlePrefix = "Greska [Fp600:";
        m.device.statusTests = fp600Tests();
        m.device.statusTexts = fp600Texts();
        return m;
    }();
    return model;
}

const FamilyModel &fp550Model()
{
    static const FamilyModel model = [] {
        FamilyModel m = fp600Model();
        m.device.titlePrefix = "Greska [Fp550:";
        // The printer cover, after the RAM test.
        auto &tests = m.device.statusTests;
        // Offset 7 places the row between codes 24 and 30, the seventh and eighth rows of
        // fp600Tests(). Adding or removing a row before that point means changing the offset as
        // well.
        tests.insert(tests.begin() + 7, framed::StatusTest{1, 5, true, 25});
        // Key 22 is not in the FP600 texts, so [] adds an entry; with a key already there it would
        // replace the text.
        m.device.statusTexts[22] = "Operativna memorija nulirana";
        m.hardwareHandshake = true;
        m.maxKusurCek = 500;
        m.surnameCase = "F";
        m.quantity = QuantityForm::SplitAtTen;
        m.paymentSign = "+";
        m.interimData = "2N";
        m.cardField = 2;
        m.chequeField = 3;
        m.pluGetTestsFlag = false;
        return m;
    }();
    return model;
}

const FamilyModel &dp25Model()
{
    static const FamilyModel model = [] {
        FamilyModel m;
        m.device.titlePrefix = "Greska !";
        m.device.titleWithCommand = false;
        m.device.codeInText = false;
        m.device.flushOutput = true;
        // Assigns a whole list of its own. The third value can be the opposite for the same pair:
        // {4, 2} has false here and true in fp600Tests(), so rows cannot simply be carried over
        // between the models.
        m.device.statusTests = {
            {0, 0, true, 10}, {0, 1, true, 11}, {0, 2, true, 12},  {0, 3, true, 13},  {1, 0, true, 20},
            {1, 1, true, 21}, {2, 0, true, 30}, {4, 0, true, 50},  {4, 1, false, 51}, {4, 2, false, 52},
            {4, 4, true, 54}, {5, 0, true, 60}, {5, 1, false, 61}, {5, 3, false, 63}, {5, 4, false, 64},
        };
        m.device.statusTexts = {
            {10, "Sintaksna greska"},
            {11, "Neispravna komanda"},
            {12, "Datum i vreme nisu zadati"},
            {13, "Displej nije povezan"},
            {20, "Preveliki iznos"},
            {21, "Komanda nije dozvoljena u zadatom fiskalnom modu"},
            {30, "Nema papira"},
            {33, "Otvoren fiskalni isecak"},
            {35, "Otvoren nefisklani isecak"},
            {50, "Greska pri upisu podataka u FM"},
            {51, "PIB nije zadat"},
            {52, "IBFM nije zadat"},
            {53, "Preostalo je manje od 50 upisa u FM"},
            {54, "FM popunjena"},
            {60, "FM u rezimu READONLY"},
            {61, "FM nije formatirana"},
            {63, "Stampac nieje u fisklanom modu"},
            {64, "Poreske stope nisu zadate"},
        };
        // A separate set of codes from statusTexts: 11 is a port already open here and an invalid
        // command there. Texts with letters outside ASCII go through cp852(); the plain ones need
        // no conversion.
        m.device.linkTexts = {
            {11, cp852("COM port je već otvoren.")},
            {12, cp852("COM port se nemože otvoriti.")},
            {13, cp852("COM port se nemože inicirati.")},
            {21, "COM port nije otvoren."},
            {22, cp852("COM port se nemože zatvoriti.")},
            {31, cp852("Uređaj se ne odaziva.")},
            {32, "Poslata poruka ka FP-u nije ispravna."},
            {41, cp852("Čeksum primljene poruke nije ispravan.")},
            {42, cp852("Poruka je oštećena.")},
            {43, cp852("Poruka oštećena, Čeksum nije ispravan.")},
        };
        m.maxLength = 22;
        m.surnameCase.clear();
        m.testPlu = 10000;
        m.defaultPassword = "1";
        m.passwordLength = 1;
        m.openingChecks = false;
        m.paperWaits = true;
        m.controlTapeTest = false;
        m.quantity = QuantityForm::Signed;
        m.interimData = "1";
        m.paymentsCmd = "65";
        m.paymentsData = "4";
        m.paymentsTypes = {"L", "N", "N", "N"};
        m.cashField = 1;
        // Cheque comes before card, the reverse of FP550, where card is 2 and cheque is 3.
        m.chequeField = 2;
        m.cardField = 3;
        m.closingData = "0";
        m.reportCounter = false;
        m.articleFields = 7;
        m.pluGetTestsFlag = false;
        m.nameWidth = 22;
        m.nameCutFirst = true;
        m.displayPage = framed::CP_FPR_LAT;
        m.displayReset = false;
        return m;
    }();
    return model;
}

const framed::DeviceModel &deviceModel()
{
    // Gives the FP600 settings whichever model is in use; FP550 and DP25 have theirs in the device
    // member of their own models.
    return fp600Model().device;
}

} // namespace kelvora::drivers::fp600
