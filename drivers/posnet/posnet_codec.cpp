/*
 * Pure byte-level conversions for the printer protocol, used in both directions. Going out,
 * packFrame joins the code and the fields' texts with their end bytes and seals the body with
 * checkSum written by decToHex; parseRequest undoes this on the receiving side. Coming back,
 * cutReply must run first, because replyCode, replyCheckSumOk and unpackReply read by fixed
 * offsets and do not look for the markers themselves. unpackReply does not test the check sum, so
 * that is a separate call. The rest maps units and error codes through constant tables; no state
 * is kept between calls.
 */
#include "drivers/posnet/posnet_codec.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace kelvora::drivers::posnet {

namespace {

// Only spaces are trimmed, not tabs, and only the letters A to Z are lowered, so bytes of other
// alphabets pass through unchanged whatever the locale.
std::string lowerTrimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::string();
    std::string out(text.substr(first, text.find_last_not_of(' ') - first + 1));
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

// The entry must be a prefix of the word, not the reverse, and the first hit wins, so the order of
// the table matters. An empty word matches no entry and gives 0.
int lookUp(std::string_view word, const std::vector<std::pair<const char *, int>> &table)
{
    const std::string w = lowerTrimmed(word);
    for (const auto &[entry, code] : table)
        if (w.starts_with(entry))
            return code;
    return 0;
}

bool isEnd(char c)
{
    return c == '\x0A' || c == '\x1F' || c == '\x09';
}

} // namespace

// The 0 for an unknown kind doubles as the signal by which packFrame skips the field.
char fieldEnd(char kind)
{
    switch (kind) {
    case TextField: return '\x0A';
    case SmallField: return '\x1F';
    case NumberField: return '\x09';
    default: return 0;
    }
}

// An empty text gives FFh, and "A" (41h) gives BEh. Exclusive or ignores order, so two swapped
// bytes leave the sum unchanged.
unsigned char checkSum(std::string_view text)
{
    unsigned char sum = 0xFF;
    for (char c : text)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

std::string decToHex(uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The body runs once even for 0, which therefore becomes "0" and then "00".
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    // Widths jump from 4 to 8: 5h gives "05", 123h gives "0123" and 12345h gives "00012345". A
    // check sum is a single byte, so it takes exactly two digits, which the fixed offsets of the
    // readers rely on.
    const size_t width = out.size() <= 2 ? 2 : out.size() <= 4 ? 4 : 8;
    out.insert(0, width - out.size(), '0');
    return out;
}

std::string packFrame(std::string_view code, const std::vector<Field> &fields)
{
    std::string body(code);
    for (const Field &field : fields) {
        const char end = fieldEnd(field.kind);
        if (end == 0)
            continue;
        for (char c : field.text)
            if (static_cast<unsigned char>(c) >= 0x20)
                body += c;
        body += end;
    }
    // The sum covers the code, the texts and the end bytes, but neither marker. The code goes in
    // unfiltered, so the caller must pass exactly two plain characters.
    return std::string(FrameStart) + body + decToHex(checkSum(body)) + std::string(FrameEnd);
}

// The minus sign counts towards the width: with width 5, -1234 fits and -12345 becomes "*****".
// Shorter values are not padded.
std::string fitted(long long value, size_t width)
{
    const std::string text = std::to_string(value);
    return text.size() > width ? std::string(width, '*') : text;
}

std::optional<std::string> cutReply(std::string_view collected)
{
    const size_t end = collected.find(FrameEnd);
    if (end == std::string_view::npos)
        return std::nullopt;
    // Searching backwards skips an earlier frame that broke off before its end marker. With no
    // start marker at all, the result begins at the first collected byte.
    const size_t start = collected.substr(0, end).rfind(FrameStart);
    const size_t from = start == std::string_view::npos ? 0 : start;
    return std::string(collected.substr(from, end + FrameEnd.size() - from));
}

std::string replyCode(std::string_view reply)
{
    return reply.size() >= 4 ? std::string(reply.substr(2, 2)) : std::string();
}

bool replyCheckSumOk(std::string_view reply)
{
    // Eight bytes is the smallest whole frame: start marker, code, check sum and end marker, two
    // bytes each.
    if (reply.size() < 8)
        return false;
    const std::string_view body = reply.substr(2, reply.size() - 6);
    // The comparison is on text, so lower-case hexadecimal digits do not match.
    return reply.substr(reply.size() - 4, 2) == decToHex(checkSum(body));
}

long long leadingNumber(std::string_view text)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    long long value = 0;
    // Eighteen digits stay below 10^18 and cannot overflow; further digits are ignored. Reading
    // stops at the first other character, so "12.50" gives 12, while a leading blank or a lone
    // minus gives 0.
    for (int digits = 0; i < text.size() && digits < 18 && std::isdigit(static_cast<unsigned char>(text[i]));
         ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

std::vector<ReplyValue> unpackReply(std::string_view reply)
{
    std::vector<ReplyValue> values;
    if (reply.size() < 6)
        return values;
    // Cuts the start marker and code in front and the end marker behind. The check sum digits stay
    // in, but no end byte follows them, so they never become a value.
    const std::string_view data = reply.substr(4, reply.size() - 6);
    std::string field;
    for (char c : data) {
        if (c == '\x1F' || c == '\x09') {
            values.push_back(ReplyValue{true, leadingNumber(field), std::string()});
            field.clear();
        } else if (c == '\x0A') {
            values.push_back(ReplyValue{false, 0, field});
            field.clear();
        } else {
            field += c;
        }
    }
    return values;
}

RequestError parseRequest(std::string_view frame, Request &request)
{
    // Cleared first, so an incomplete frame or a wrong sum leaves an empty request; a malformed
    // one keeps its code and the fields completed so far.
    request = Request();
    if (frame.size() < 8 || !frame.starts_with(FrameStart) || !frame.ends_with(FrameEnd))
        return RequestError::Incomplete;
    const std::string_view body = frame.substr(2, frame.size() - 6);
    if (frame.substr(frame.size() - 4, 2) != decToHex(checkSum(body)))
        return RequestError::CheckSum;
    request.code = std::string(body.substr(0, 2));
    std::string text;
    for (char c : body.substr(2)) {
        if (isEnd(c)) {
            request.fields.push_back(Field{text, c == '\x0A' ? TextField : c == '\x1F' ? SmallField : NumberField});
            text.clear();
        } else {
            text += c;
        }
    }
    return text.empty() ? RequestError::None : RequestError::Malformed;
}

int saleUnitCode(std::string_view unit)
{
    // "m2" and "m3" must stand before "m", or "m2" would stop at "m" and give 5 instead of 6.
    // Prefix matching also takes longer words: "gram" gives 1 and "litar" gives 4.
    static const std::vector<std::pair<const char *, int>> table = {
        {"kom", 0}, {"g", 1}, {"kg", 2}, {"t", 3}, {"l", 4}, {"m2", 6}, {"m3", 7}, {"m", 5}};
    return lookUp(unit, table);
}

int articleUnitCode(std::string_view unit)
{
    // "kom" has no entry here and gets its 0 from the fallback.
    static const std::vector<std::pair<const char *, int>> table = {
        {"none", 0}, {"g", 1}, {"kg", 2}, {"t", 3}, {"l", 4}, {"m2", 6}, {"m3", 7}, {"m", 5}};
    return lookUp(unit, table);
}

std::string unitText(long long code)
{
    // Indexed by code, so "M  " stands at 5, ahead of "M2 " and "M3 ", unlike in the lookup
    // tables. The padded texts convert back to the same codes, since lookUp trims and lowers them.
    static const char *const texts[] = {"KOM", "G  ", "KG ", "T  ", "L  ", "M  ", "M2 ", "M3 "};
    return code >= 0 && code <= 7 ? texts[code] : "KOM";
}

std::string errorText(long long code)
{
    static const std::map<long long, const char *> texts = {
        {1, "Operacija nedozvoljena u fiskalnom modu"},
        {2, "Greska u ceksumu"},
        {3, "Pogresan broj parametara"},
        {4, "Parametar sa pogresnom vrednoscu"},
        {5, "Nedozvoljena operacija sa RTC"},
        {6, "Nedozvoljena operacija sa fiskalnim modulom"},
        {7, "Operacija nije dozvoljena u nefiskalnom modu"},
        {8, "Dnevni totalizatori nisu na nuli"},
        {9, "Uredjaj u statusu Read Only"},
        {10, "Poklopac otvoren"},
        {11, "Podignuta rucica na stampacu"},
        {12, "Papir potrosen"},
        {13, "Greska u mehanizmu"},
        {14, "Ostecen mehanizam ili greska u napajanju"},
        {15, "Baterija ostecena"},
        {20, "Artikal nepostoji"},
        {27, "Nije podrzano"},
        {30, "Statistika sloga nije jednaka nuli"},
        {31, "Pokusaj brisanja poslednjeg artikla u memoriji"},
        {32, "Pogresan datum"},
        {33, "Datum raniji od poslednjeg sloga u memoriji"},
        {34, "Stampa izvedena posle izvestaja"},
        {35, "Pogresna promena vremena +/- 1 sat"},
        {42, "Blokada, fiskalni modul sa greskom"},
        {53, "Prepunjeni statisticki podaci artikla"},
        {54, "Nekorektni podaci artikla u transakciji"},
        {55, "Kes prostor premali"},
        {56, "Preveliki broj stavki u racunu"},
        {57, "Transakcioni mod ukljucen"},
        {58, "Transakcioni mod iskljucen"},
        {59, "Zatvaranje racuna sa greskom"},
        {60, "Rang iznosa prekoracen"},
        {61, "Iznos premali"},
        {62, "Pogresan format kolicine"},
        {64, "Totalizatori prepunjeni"},
        {65, "Pogresan parametar u stornu stavke"},
        {70, "Pokusaj prodaje sa nezadatom poreskom stopom"},
        {80, "Nekorektni datumi ili brojevi u opsegu izvestaja"},
        {84, "Nema izvestaja u zadatom periodu"},
        {85, "Nije zadat ID stampaca"},
        {86, "Test izdrzljivosti nije izveden"},
        {87, "Finalni test uredjaja nije izveden"},
        {92, "Zadati datum stariji od poslednje promene"},
        {93, "Pokusaj zadavanja istih poreskih stopa"},
        {94, "Pogresan iznos poreza"},
        {95, "promena poreskih stopa preko limita "},
        {100, "Zaglavlje nepostoji"},
        {101, "Greska u programiranju (prazno ili preveliko zaglavlje)"},
        {102, "Dnevni izvestaj uz gresku"},
        {103, "Nekorektna duzina PIB-a"},
        {110, "Greska pri dodavanju artikla u bazu"},
        {112, "Nekorektan naziv artikla"},
        {113, "Dupli naziv artikla u bazi"},
        {114, "Pogresna cena, nula ili prevelika"},
        {115, "Pogresna jedinica mere"},
        {116, "Pogresan iznos poreza"},
        {125, "Slog dodat u bazu gresaka, Fatalna greska"},
        {130, "Pogresna sirina u bitima"},
        {131, "Nekorektan graficki tip"},
        {132, "Nekorektan graficki broj linije"},
        {133, "Pogresan broj linije"},
        {134, "Pogresna duzina poodatka"},
        {135, "Pogresan podatak, van okvira 0-9, A-F"},
        {140, "Isti autorizacioni kod"},
        {141, "Pogresan autorizacioni kod"},
        {142, "Neautorizovan stampac"},
        {150, "Zaglavlje osteceno u RAM-u"},
        {151, "Konfiguracioni poodaci osteceni"},
        {152, "Baza ostecena"},
        {156, "Pogresan datum"},
        {250, "Zabranjeno u demo modu"},
        {254, "Funkcija zabranjena"},
        {255, "Komanda neprepoznata ili trenutno van funkcije"},
    };
    // The numbering has gaps, so a code without an entry, 0 included, gets the general text.
    const auto it = texts.find(code);
    return it == texts.end() ? "Nepoznata greska" : it->second;
}

} // namespace kelvora::drivers::posnet
