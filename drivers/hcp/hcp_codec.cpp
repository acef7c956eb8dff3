/*
 * Turns numbers, dates, option words and article records into the bytes exchanged with the printer
 * and back, and wraps command bodies in checked frames. Outgoing values pass through NumToByte and
 * the pack functions into packFrame, which hands the finished body to packBody for length and
 * check sum. Incoming bytes go through parseFrame first; the body it yields is then cut up by
 * ByteToNum, ByteToDat, readArticles or unpackOptions. No function keeps anything between calls,
 * so they may be called in any order.
 */
#include "drivers/hcp/hcp_codec.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace kelvora::drivers::hcp {

namespace {

std::string digits(long double value, int base)
{
    long double v = std::trunc(value);
    if (v < 0)
        return std::string();
    if (v == 0)
        return "0";
    std::string out;
    unsigned long long n = static_cast<unsigned long long>(v);
    while (n > 0) {
        const int d = static_cast<int>(n % static_cast<unsigned>(base));
        out.insert(out.begin(), static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
        n /= static_cast<unsigned>(base);
    }
    return out;
}

// The day of a moment and the milliseconds into it (0 .. MsPerDay - 1), also
// before 2000, without a product that could overflow.
void splitMoment(int64_t utcMs, int64_t &day, int64_t &msOfDay)
{
    day = utcMs / MsPerDay;
    msOfDay = utcMs % MsPerDay;
    // C++ division rounds towards zero, so a moment before 2000 leaves a negative remainder. utcMs
    // = -1 first gives day 0 and -1 ms, corrected here to day -1 and 86,399,999 ms.
    if (msOfDay < 0) {
        --day;
        msOfDay += MsPerDay;
    }
}

// The last Sunday of a month with 31 days, as days since 1 January 2000.
int64_t lastSunday(int year, int month)
{
    const int64_t day31 = daysFrom2000(year, month, 31);
    // 1 January 2000 was a Saturday.
    const int64_t weekday = ((day31 + 6) % 7 + 7) % 7; // 0 = Sunday
    // Stepping back by the weekday lands on the last Sunday: 31 October 2024 is a Thursday,
    // weekday 4, which gives 27 October. The second modulo above keeps the weekday within 0 .. 6
    // for days before 2000.
    return day31 - weekday;
}

} // namespace

std::string NumToByte(int width, long double value)
{
    // The buffer starts as zeros and is filled from the lowest byte, so a small number is padded
    // at its end: 1000 (3E8h) in width 4 becomes E8 03 00 00. A width of zero or less gives an
    // empty string.
    std::string out(static_cast<size_t>(width > 0 ? width : 0), '\0');
    const long double v = std::trunc(value);
    if (v <= 0)
        return out;
    unsigned long long n = static_cast<unsigned long long>(v);
    for (char &c : out) {
        c = static_cast<char>(n & 0xFF);
        n >>= 8;
    }
    return out;
}

uint64_t ByteToNum(std::string_view bytes)
{
    // Read from the last byte to the first, so that the first ends up lowest: E8 03 gives 3, then
    // 3 * 256 + 232 = 1000. The cast keeps bytes above 7Fh from being taken as negative. Empty
    // input gives 0; beyond eight bytes only the first eight count.
    uint64_t n = 0;
    for (size_t i = bytes.size(); i > 0; --i)
        n = (n << 8) | static_cast<unsigned char>(bytes[i - 1]);
    return n;
}

long long NumToInt(long double value)
{
    return static_cast<long long>(std::trunc(value));
}

std::string DecToHex(long double value)
{
    return digits(value, 16);
}

long long HexToDec(std::string_view text)
{
    // Only digits and upper-case A to F carry a value; any other character, lower-case letters
    // included, counts as a zero digit but still shifts the rest. "5A" gives 5 * 16 + 10 = 90.
    long long sum = 0;
    for (char c : text) {
        int d = 0;
        if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= '0' && c <= '9')
            d = c - '0';
        sum = sum * 16 + d;
    }
    return sum;
}

std::string DecToBin(long double value)
{
    return digits(value, 2);
}

long long BinToDec(std::string_view text)
{
    long long sum = 0;
    for (char c : text)
        sum = sum * 2 + (c >= '0' && c <= '9' ? c - '0' : 0);
    return sum;
}

std::string SwpStr(std::string_view text)
{
    return std::string(text.rbegin(), text.rend());
}

std::string LocalMoment::time() const
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

int64_t daysFrom2000(int year, int month, int day)
{
    // Days from civil (proleptic Gregorian), shifted so that 2000-01-01 is 0.
    const int y = year - (month <= 2 ? 1 : 0);
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. The 399 makes the division round down for negative years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * m + 2) / 5 gives the days before month m counted from March: 31 for April (m = 1), 61
    // for May (m = 2).
    const unsigned doy = static_cast<unsigned>((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468 - 10957;
}

void civilFromDays(int64_t days, int &year, int &month, int &day)
{
    const int64_t z = days + 10957 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. Day 1460 of an era is 29
    // February, the last day of its year 3; a plain 1460 / 365 would already give year 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

bool isSummerTime(int64_t utcMs)
{
    // Europe/Belgrade: from 01:00 UTC on the last Sunday of March to 01:00 UTC on
    // the last Sunday of October. Compared as day and time of day, so that no
    // moment a device may send overflows.
    int64_t day, msOfDay;
    splitMoment(utcMs, day, msOfDay);
    int year, month, dom;
    civilFromDays(day, year, month, dom);
    const auto atOrAfter = [&](int64_t switchDay) {
        return day > switchDay || (day == switchDay && msOfDay >= 3'600'000);
    };
    // The switching moment in March already belongs to summer time, the one in October no longer
    // does. Both are 3,600,000 ms, or one hour, into their UTC day.
    return atOrAfter(lastSunday(year, 3)) && !atOrAfter(lastSunday(year, 10));
}

LocalMoment ByteToDat(std::string_view bytes)
{
    // Eight bytes with the highest bit set read as a moment before 2000.
    const int64_t utc = static_cast<int64_t>(ByteToNum(bytes.substr(0, 8)));
    LocalMoment m;
    int64_t ms;
    splitMoment(utc, m.days, ms);
    // One hour for standard time, one more in summer. At most two hours are added to less than a
    // day, so a single carry is enough: 23:30 UTC in July becomes 01:30 of the next day.
    ms += 3'600'000 + (isSummerTime(utc) ? 3'600'000 : 0);
    if (ms >= MsPerDay) {
        ++m.days;
        ms -= MsPerDay;
    }
    m.hour = static_cast<int>(ms / 3'600'000);
    ms -= static_cast<int64_t>(m.hour) * 3'600'000;
    m.minute = static_cast<int>(ms / 60'000);
    ms -= static_cast<int64_t>(m.minute) * 60'000;
    m.second = static_cast<int>(ms / 1000);
    return m;
}

std::string DatToByte(int width, int64_t daysSince2000)
{
    // Day 1 is 86,400,000 ms (05265C00h), which in width 8 gives 00 5C 26 05 00 00 00 00.
    return NumToByte(width, static_cast<long double>(daysSince2000) * MsPerDay);
}

std::string CalcBCC(std::string_view lenAndBody)
{
    unsigned sum = 0;
    for (char c : lenAndBody)
        sum += static_cast<unsigned char>(c);
    sum &= 0xFFFF;
    return std::string{static_cast<char>(sum >> 8), static_cast<char>(sum & 0xFF)};
}

std::string packBody(std::string_view body, bool longFrame)
{
    // The start byte is written first but left out of the sum by substr(1). Command 24h without
    // data becomes 02 01 24 00 25. The length is not checked here, so the caller must keep the
    // body within the length field, as packFrame does.
    std::string frame(1, longFrame ? LSTX : STX);
    frame += NumToByte(longFrame ? 2 : 1, static_cast<long double>(body.size()));
    frame += body;
    frame += CalcBCC(std::string_view(frame).substr(1));
    return frame;
}

std::optional<std::string> packFrame(unsigned char cmd, const std::vector<std::string> &fields, bool longFrame)
{
    std::string body(1, static_cast<char>(cmd));
    for (const std::string &field : fields)
        body += field;
    // The command byte counts as part of the body, so a short frame has room for 254 bytes of
    // data.
    if (body.size() > (longFrame ? 0xFFFFu : 0xFFu))
        return std::nullopt;
    return packBody(body, longFrame);
}

ParsedFrame parseFrame(std::string_view buf)
{
    ParsedFrame parsed;
    if (buf.empty() || (buf[0] != STX && buf[0] != LSTX))
        return parsed;
    const size_t lenBytes = buf[0] == STX ? 1 : 2;
    if (buf.size() < 1 + lenBytes)
        return parsed;
    const size_t n = static_cast<size_t>(ByteToNum(buf.substr(1, lenBytes)));
    // The size is set as soon as the length field is in, before the frame is whole, and stays 0
    // until then. Callers use this to tell how many bytes to wait for. 02 01 24 00 25 gives 1 + 1
    // + 1 + 2 = 5.
    parsed.size = 1 + lenBytes + n + 2;
    if (buf.size() < parsed.size)
        return parsed;
    const std::string_view lenAndBody = buf.substr(1, lenBytes + n);
    if (CalcBCC(lenAndBody) != buf.substr(1 + lenBytes + n, 2)) {
        parsed.state = FrameState::BadChecksum;
        return parsed;
    }
    parsed.state = FrameState::Complete;
    parsed.body = std::string(buf.substr(1 + lenBytes, n));
    return parsed;
}

namespace {

struct OptionBits
{
    int first;
    int count;
    bool highFirst; // the option's highest bit lies on `first`
};

// Listed by option number, index 0 being option 1. The ranges follow each other without gap or
// overlap and fill bits 0 to 31, which any change must preserve.
constexpr OptionBits Options[11] = {{0, 3, false},  {3, 3, false},  {6, 3, false},  {9, 1, false},
                                    {10, 1, false}, {11, 1, false}, {12, 4, true},  {16, 4, true},
                                    {20, 4, true},  {24, 1, false}, {25, 7, true}};

} // namespace

std::vector<int64_t> unpackOptions(uint32_t word)
{
    std::vector<int64_t> out;
    for (const OptionBits &o : Options) {
        int64_t value = 0;
        for (int i = 0; i < o.count; ++i) {
            const int bit = (word >> (o.first + i)) & 1;
            // Option 7 starts at bit 12: with only bit 12 set it reads as 8, because its highest
            // bit comes first. Read lowest bit first, the same pattern would give 1.
            if (o.highFirst)
                value = value * 2 + bit;
            else
                value |= static_cast<int64_t>(bit) << i;
        }
        out.push_back(value);
    }
    return out;
}

uint32_t packOptions(const std::vector<int64_t> &options)
{
    uint32_t word = 0;
    for (size_t k = 0; k < 11 && k < options.size(); ++k) {
        const OptionBits &o = Options[k];
        // A value too large for its option loses its upper bits and cannot spill into the
        // neighbour: 9 in a three-bit option becomes 1. Options missing from the list stay zero.
        const uint64_t value = static_cast<uint64_t>(options[k]) & ((1u << o.count) - 1);
        for (int i = 0; i < o.count; ++i) {
            const uint32_t bit = o.highFirst ? (value >> (o.count - 1 - i)) & 1 : (value >> i) & 1;
            word |= bit << (o.first + i);
        }
    }
    return word;
}

std::string packArticle(const ArticleRecord &article)
{
    std::string record = NumToByte(4, article.plu) + article.name + NumToByte(1, article.taxGroup)
                         + NumToByte(4, article.price);
    // The leading length byte counts the record without itself: nine fixed bytes plus the name, so
    // a name may have up to 246 bytes.
    return NumToByte(1, static_cast<long double>(record.size())) + record;
}

std::vector<ArticleRecord> readArticles(std::string_view data)
{
    std::vector<ArticleRecord> out;
    while (!data.empty()) {
        const size_t n = static_cast<unsigned char>(data[0]);
        // Nine bytes are the fixed part, and a shorter record could not be cut up. A length
        // running past the data means a cut-off record; either way the records read so far are
        // kept.
        if (n < 9 || data.size() < n + 1)
            break;
        const std::string_view record = data.substr(1, n);
        ArticleRecord article;
        article.plu = static_cast<uint32_t>(ByteToNum(record.substr(0, 4)));
        // The name has no length of its own; it is what the fixed fields leave. With n = 14 it
        // takes bytes 4 to 8, the tax group byte 9 and the price bytes 10 to 13.
        article.name = std::string(record.substr(4, n - 9));
        article.taxGroup = static_cast<unsigned char>(record[n - 5]);
        article.price = static_cast<uint32_t>(ByteToNum(record.substr(n - 4, 4)));
        out.push_back(article);
        data.remove_prefix(n + 1);
    }
    return out;
}

std::string errorText(int code)
{
    static const std::map<int, const char *> texts = {
        {10, "Artikal sa zadatim kodom vec postoji"},
        {11, "Zadati kod artikla nije validan"},
        {12, "Zadata cena artikla nije validna"},
        {13, "Zadato odeljenje nije validno"},
        {14, "Zadata poreska grupa nije validna"},
        {15, "Zadata jedinica mere nije validna"},
        {16, "Kod artikla nije validan"},
        {17, "Barkod artikla nije validan"},
        {18, "Nepostojeci artikal"},
        {19, "Baza artikala je puna"},
        {21, "Neadekvatna vrednost"},
        {22, "Nedefinisana vrednost"},
        {23, "Vrednost je ista"},
        {24, "Vrednost je obrisana"},
        {25, "Test je uspesan"},
        {26, "Vrednost je prethodno vec definisana"},
        {27, "Sifra postoji"},
        {28, "Vrednost se ne moze promeniti"},
        {31, "Zapocet fiskalni racun"},
        {32, "Zapocet fiskalni dan"},
        {33, "Neadekvatna kolicina"},
        {34, "Mora se zatvoriti fiskalni racun"},
        {35, "Poreska stopa nije definisana"},
        {36, "Cena je premala"},
        {37, "Cena je prevelika"},
        {38, "Nije zapocet racun"},
        {39, "Mora se uraditi dnevni izvestaj"},
        {42, "Slika je vec definisana"},
        {43, "Baza je prazna"},
        {65, "Podignuta glava stampaca."},
        {66, "Mali broj preostalih reseta"},
        {67, "Mali broj preostalih promena poreskih stopa"},
        {68, "Mali broj preostalih dnevnih izvestaja"},
        {75, "Dzamper nije prisutan"},
        {76, "Vreme se ne moze podesiti"},
        {77, "Pogresno vreme"},
        {78, "Dzamper je prisutan"},
        {79, "Sifra vec postoji"},
        {80, "Morate se ulogovati"},
        {81, "Nemate odobrenje"},
        {82, "Ne postoji podkomanda"},
        {99, "Storniranje nije zavrseno"},
        {100, "Kasa je zauzeta"},
        {101, "Duzina komande nije adekvatna"},
        {102, "Nepostojeca komanda"},
        {103, "Komanda se ne moze izvrsiti"},
        {104, "Poslednji artikal u bazi"},
        {217, "Glava stampaca je pregrejana"},
        {218, "Stampac nema papira"},
        {219, "Podignuta glava stampaca"},
        {220, "Greska u memoriji"},
        {221, "Fiskalna memorija je puna"},
        {222, "Greska u fiskalnoj memoriji"},
        {223, "Fiskalna memorija je fiskalizovana"},
        {224, "PIB fiskalne memorije nije validan"},
        {225, "Greska u displeju"},
        {226, "Greska u tastaturi"},
        {227, "Greska u modemu"},
        {228, "Modem nije prisutan"},
        {235, "Mora se izvrsiti reset"},
    };
    const auto it = texts.find(code);
    // An unlisted code still gives a readable text, such as "44 - Nepoznata greska".
    return it != texts.end() ? it->second : std::to_string(code) + " - Nepoznata greska";
}

} // namespace kelvora::drivers::hcp
