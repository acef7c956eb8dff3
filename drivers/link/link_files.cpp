/*
 * Builds the names and contents of command files and interprets the replies to them; no state is
 * kept between calls. TFpLink::Message takes an identifier, names the command and reply files from
 * it and writes the text. TFpLink::Receive then reads the reply at each look until replyWhole
 * accepts it. Every judgement of a reply goes through replyFields, so replyDone, replyRefused and
 * the parsers all see trimmed fields, counted from 0 here but from 1 in replyField.
 */
#include "drivers/link/link_files.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/text_utils.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace kelvora::drivers::link {

using dravlink::Decimal;

namespace {

std::string_view trimReplyField(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \r\n") - first + 1);
}

// An empty text passes, so callers that need at least one digit check for that themselves.
bool allDigits(std::string_view text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A plain amount: digits, at most one decimal point among them, a leading "-".
bool amountText(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // "12.50", "-3" and "0" pass; ".5", "12." and "1.2.3" do not, the last because its second
    // point lands in the fraction.
    return !whole.empty() && allDigits(whole) && allDigits(fraction)
           && (dot == std::string_view::npos || !fraction.empty());
}

} // namespace

std::string timeIdentifier(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local {};
    ::localtime_r(&seconds, &local);
    const auto sinceSecond = moment - std::chrono::system_clock::from_time_t(seconds);
    long long hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
    // The clamp keeps the part below a second within two decimal digits, even if the conversion to
    // time_t rounded up and left a negative rest.
    hundredths = std::max(0LL, std::min(hundredths, 99LL));
    // For example 01:00:00.50 gives 3600 * 100 + 50 = 360050, which is 057E72.
    const long long value = (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * 100 + hundredths;
    return DECTOHEX(Decimal(value), 3);
}

std::string commandFileName(char type, std::string_view identifier)
{
    return std::string("P") + type + std::string(identifier) + ".DAT";
}

std::string replyFileName(char type, std::string_view identifier)
{
    return std::string("V") + type + std::string(identifier) + ".DAT";
}

bool validIdentifier(std::string_view identifier)
{
    if (identifier.size() != 6)
        return false;
    // The unsigned type matters: isalnum is undefined for a negative char value.
    for (unsigned char c : identifier) {
        if (!std::isalnum(c))
            return false;
    }
    return true;
}

std::string commandFileText(char type, std::string_view command, std::string_view data)
{
    std::string text(command);
    // Device command "VRE" with data "L" becomes "VRE;L"; without data the command stands alone,
    // with no trailing separator.
    if (type == Command && !data.empty())
        text += ';';
    text += data;
    return text;
}

std::string fieldText(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c == ';')
            c = ',';
        else if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

std::vector<std::string> replyFields(std::string_view reply)
{
    std::vector<std::string> fields;
    for (const dravlink::Value &field : READDEFFROMSTRING(reply, ";", "NE"))
        fields.emplace_back(trimReplyField(field.toText()));
    return fields;
}

std::string replyField(const std::vector<std::string> &fields, size_t n)
{
    // The test for n >= 1 comes first, so that n - 1 cannot wrap around for field 0.
    return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string();
}

bool replyDone(const std::vector<std::string> &fields)
{
    return fields.size() >= 2 && fields[1].starts_with('T');
}

bool replyRefused(const std::vector<std::string> &fields)
{
    // Stricter than replyDone: field 2 must be exactly "F" and the message must be there, because
    // the receipt hand-over offers to send again on the strength of a refusal.
    return fields.size() >= 3 && fields[1] == "F" && !fields[2].empty();
}

bool replyWhole(std::string_view reply, ReplyShape shape)
{
    const std::vector<std::string> f = replyFields(reply);
    // A refusal ends the wait for each shape, List included, since it is tested before the shape
    // is looked at.
    if (replyRefused(f))
        return true;
    switch (shape) {
    case ReplyShape::Plain:
        return replyDone(f);
    case ReplyShape::Clock: {
        if (!replyDone(f) || f.size() < 4 || f[2].size() != 8 || !allDigits(f[2]))
            return false;
        // H:MM:SS or HH:MM:SS: a time cut short has no seconds yet.
        const std::string &time = f[3];
        const size_t colon = time.find(':');
        const size_t last = time.rfind(':');
        // "9:05:07" has its colons at 1 and 4 and a length of 7, so it passes; "12:34" has a
        // single colon, so last equals colon and it fails. The position tests stand before the
        // substr calls that rely on them.
        return colon != std::string::npos && last == colon + 3 && time.size() == last + 3
               && allDigits(time.substr(0, colon)) && allDigits(time.substr(colon + 1, 2))
               && allDigits(time.substr(last + 1)) && colon >= 1 && colon <= 2;
    }
    case ReplyShape::State: {
        // An amount cut short reads as a smaller one: only its two decimals show it whole.
        const std::string amount = replyField(f, 2);
        const size_t dot = amount.find('.');
        // "12.50" has its point at 2 and a length of 5, so it is whole; "12.5" and "12" are waited
        // for further.
        return amountText(amount) && dot != std::string::npos && amount.size() == dot + 3;
    }
    case ReplyShape::List:
        // One look cannot tell that a list is complete; TFpLink::Receive compares the text of two
        // successive looks instead.
        return false;
    }
    return false;
}

std::vector<Article> articleList(std::string_view reply, int *lines)
{
    const std::vector<std::string> all = FILETOARRAY(reply);
    // Counts the skipped lines too, so it can exceed the number of articles returned; ArtikleCitaj
    // uses it as the progress range.
    if (lines)
        *lines = static_cast<int>(all.size());
    std::vector<Article> articles;
    for (const std::string &line : all) {
        const std::vector<std::string> f = replyFields(line);
        if (f.size() < 7)
            continue;
        Article article;
        article.plu = STRTONUM(f[2]).trunc().toInt64();
        article.naziv = f[4].substr(0, 30);
        article.naziv.resize(30, ' ');
        article.tarifa = STRTONUM(f[5]).trunc().toInt64();
        article.cena = STRTONUM(f[6]);
        articles.push_back(std::move(article));
    }
    return articles;
}

// Both outputs are left untouched when the result is false.
bool receiptState(std::string_view reply, bool &open, Decimal &amount)
{
    const std::vector<std::string> f = replyFields(reply);
    // An amount that is no number is no answer: a refusal or a damaged reply
    // tells nothing about the receipt.
    if (f.size() < 2 || !amountText(f[1]))
        return false;
    open = f[0] == "T";
    amount = STRTONUM(f[1]);
    return true;
}

bool deviceClock(std::string_view reply, std::string &ymd, std::string &time)
{
    const std::vector<std::string> f = replyFields(reply);
    // The time is handed on unchecked; its form is tested only by replyWhole, and Receive also
    // returns a text that never became whole.
    if (!replyDone(f) || f.size() < 4 || f[2].size() != 8 || !allDigits(f[2]))
        return false;
    ymd = f[2];
    time = f[3];
    return true;
}

std::string replyProblem(const std::vector<std::string> &fields, bool replied)
{
    if (!replied)
        return cp852("Fiskalni uređaj nije odgovorio.");
    if (fields.size() < 3 || fields[2].empty())
        return cp852("Neispravan odgovor fiskalnog uređaja.");
    // With exactly four fields, "1;F;No paper;Load a roll" gives "No paper;Load a roll"; with
    // three or with five, field 3 stands alone.
    return fields[2] + (fields.size() == 4 ? ";" + fields[3] : std::string());
}

std::string resendQuestion(const std::vector<std::string> &fields, bool replied)
{
    return replyProblem(fields, replied) + "\r\n;Otkloniti gresku i ponoviti slanje racuna ?";
}

} // namespace kelvora::drivers::link
