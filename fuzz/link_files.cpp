// The Link device program's reply files as the driver reads them, and the command files
// it writes: a command file's fields come back from the reply reader as they were written.

#include "core/number_utils.h"
#include "core/text_utils.h"
#include "drivers/link/link_files.h"
#include "fuzz_input.h"

using namespace kelvora::drivers::link;
using dravlink::Decimal;

namespace {

const std::string Again = "\r\n;Otkloniti gresku i ponoviti slanje racuna ?";

// Strips only blanks, CR and LF, so a tab at either end stays. The result is a view into text and
// must not outlive it; text with nothing else in it gives an empty view.
std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \r\n") - first + 1);
}

// A field as the till writes it: no separator, no line end, no blanks around it.
std::string written(std::string_view text)
{
    return std::string(trimmed(fieldText(text)));
}

// Pads the remainder to two digits, so 1205 gives "12.05" and 5 gives "0.05"; the largest uint32_t
// gives 11 characters, well inside the buffer.
std::string cents(uint32_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%u.%02u", value / 100, value % 100);
    return text;
}

// Splits the reply a second time by hand to confirm replyFields, then uses those fields to predict
// what the other readers must return, so the field checks have to come first.
void checkReply(std::string_view reply, size_t n)
{
    // Split at every ";", each field trimmed; a ";" followed only by blanks ends the reply.
    const std::vector<std::string> fields = replyFields(reply);
    // Starts at one because a reply without a ";" is still one field. "a;b; " counts two: the text
    // after the first ";" is not blank, the text after the second is.
    size_t count = 1;
    for (size_t p = reply.find(';'); p != std::string_view::npos; p = reply.find(';', p + 1))
        count += !kelvora::isBlankText(reply.substr(p + 1));
    FUZZ_CHECK(fields.size() == count);
    std::string_view rest = reply;
    for (const std::string &field : fields) {
        const size_t p = rest.find(';');
        FUZZ_CHECK(field == trimmed(rest.substr(0, p)));
        // Without a further ";" p is npos and p + 1 would wrap to 0, so the whole rest is removed
        // instead.
        rest.remove_prefix(p == std::string_view::npos ? rest.size() : p + 1);
    }

    const std::string nth = replyField(fields, n);
    FUZZ_CHECK(n >= 1 && n <= fields.size() ? nth == fields[n - 1] : nth.empty());
    const bool done = replyDone(fields);
    FUZZ_CHECK(done == (fields.size() >= 2 && !fields[1].empty() && fields[1][0] == 'T'));

    std::string ymd, time;
    const bool clock = deviceClock(reply, ymd, time);
    // Only eight digits are asked of the date, not a real calendar day: 99999999 passes. The size
    // test has to stand before fields[2] is read.
    FUZZ_CHECK(clock == (done && fields.size() >= 4 && fields[2].size() == 8
                         && fields[2].find_first_not_of("0123456789") == std::string::npos));
    if (clock)
        FUZZ_CHECK(ymd == fields[2] && time == fields[3]);

    bool open = false;
    Decimal amount;
    const bool state = receiptState(reply, open, amount);
    FUZZ_CHECK(!state || fields.size() >= 2);
    if (state)
        FUZZ_CHECK(open == (fields[0] == "T") && amount == kelvora::STRTONUM(fields[1]));

    for (bool replied : {false, true}) {
        const std::string question = resendQuestion(fields, replied);
        FUZZ_CHECK(question.ends_with(Again));
        if (replied && fields.size() >= 3 && !fields[2].empty())
            FUZZ_CHECK(question.starts_with(fields[2]));
    }

    // A line count is never negative, so -1 fails the check below if articleList leaves lines
    // unset.
    int lines = -1;
    const std::vector<Article> articles = articleList(reply, &lines);
    FUZZ_CHECK(lines == static_cast<int>(kelvora::FILETOARRAY(reply).size()));
    FUZZ_CHECK(articles.size() <= static_cast<size_t>(lines));
    for (const Article &article : articles)
        FUZZ_CHECK(article.naziv.size() == 30);
}

// A command file of fields from the input reads back field for field.
void checkWritten(kelvora::fuzz::Input &in)
{
    const std::string_view raw = in.piece();
    const std::string cleaned = fieldText(raw);
    FUZZ_CHECK(cleaned.size() == raw.size() && cleaned.find_first_of(";\r\n") == std::string::npos);
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] != ';' && raw[i] != '\r' && raw[i] != '\n')
            FUZZ_CHECK(cleaned[i] == raw[i]);
    FUZZ_CHECK(fieldText(cleaned) == cleaned);

    const std::string command = written(raw);
    // The command is the first expected field but not part of data, so the ";" starts with the
    // second data field: "b" and "c" give data "b;c" and expected command, b, c.
    std::vector<std::string> expected{command};
    std::string data;
    while (!in.empty() && expected.size() < 32) {
        const std::string field = written(in.piece());
        data += (expected.size() > 1 ? ";" : "") + field;
        expected.push_back(field);
    }
    // Only the last field is dropped when blank (as the device program reads it).
    if (expected.size() > 1 && kelvora::isBlankText(expected.back()))
        expected.pop_back();
    FUZZ_CHECK(commandFileText(Text, command, data) == command + data);
    FUZZ_CHECK(commandFileText(Receipt, command, data) == command + data);
    const std::string text = commandFileText(Command, command, data);
    // A single blank field also leaves data empty; it was popped from expected above, and the
    // command must then read back alone.
    if (data.empty())
        FUZZ_CHECK(text == command && replyFields(text) == std::vector<std::string>{command});
    else
        FUZZ_CHECK(replyFields(text) == expected);
}

// Replies of known shape built from input numbers and texts read back as built.
void checkBuilt(kelvora::fuzz::Input &in)
{
    const uint32_t price = in.integer<uint32_t>();
    const int64_t plu = in.integer<int64_t>();
    const uint8_t group = in.byte();
    // Keeps the number to eight digits, so with its closing zero it fills ymd[9] exactly.
    const uint32_t day = in.integer<uint32_t>() % 100000000;
    std::string name = written(in.piece());
    std::erase_if(name, [](char c) { return c == '\t'; });
    // Erasing a tab can bring a blank to the edge, which the reader would trim: "\t a" becomes "
    // a".
    name = std::string(trimmed(name));
    const std::string time = written(in.piece());

    bool open = false;
    Decimal amount;
    FUZZ_CHECK(receiptState("T;" + cents(price) + "\r\n", open, amount));
    FUZZ_CHECK(open && amount == Decimal::parse(cents(price)));

    char ymd[9];
    std::snprintf(ymd, sizeof ymd, "%08u", day);
    std::string gotDay, gotTime;
    const bool clock = deviceClock("x;T;" + std::string(ymd) + ";" + time + "\r\n", gotDay, gotTime);
    // A blank time is the last field and gets dropped, leaving three fields where deviceClock
    // needs four.
    FUZZ_CHECK(clock == !kelvora::isBlankText(time));
    if (clock)
        FUZZ_CHECK(gotDay == ymd && gotTime == time);

    const std::string line = "x;T;" + std::to_string(plu) + ";a;" + name + ";" + std::to_string(group) + ";"
                             + cents(price);
    int lines = 0;
    // The short middle line counts as a line but gives no article, hence three lines and two
    // articles; the last line needs no line end.
    const std::vector<Article> articles = articleList(line + "\r\nkratka;linija\r\n" + line, &lines);
    FUZZ_CHECK(lines == 3 && articles.size() == 2);
    for (const Article &article : articles) {
        std::string naziv = name.substr(0, 30);
        naziv.resize(30, ' ');
        FUZZ_CHECK(article.plu == plu && article.tarifa == group && article.naziv == naziv);
        FUZZ_CHECK(article.cena == Decimal::parse(cents(price)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char *>(data), size);
    checkReply(reply, size % 8);

    kelvora::fuzz::Input written(data, size);
    checkWritten(written);
    kelvora::fuzz::Input built(data, size);
    checkBuilt(built);
    return 0;
}
