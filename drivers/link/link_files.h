#pragma once

// The files the Link device's own program exchanges with the till: command files
// written into its exchange folder ("P" + type letter + identifier + ".DAT") and
// the reply files it writes into the folder's "Odgovor" ("V" + the same). These
// are plain functions of text, without files, so that replies can be tried on
// their own.

#include "dravlink/decimal.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::drivers::link {

// Type letters of command files.
constexpr char Command = 'K'; // one device command
constexpr char Text = 'N';    // a non-fiscal text
constexpr char Receipt = 'F'; // a fiscal receipt

// The identifier of a message that has none of its own: hundredths of a second since
// local midnight of the given moment, upper-case hexadecimal, six digits with leading
// zeros (23:59:59.99 gives 83D5FF).
std::string timeIdentifier(std::chrono::system_clock::time_point moment);

// "PK1A2B3C.DAT" and "VK1A2B3C.DAT".
std::string commandFileName(char type, std::string_view identifier);
std::string replyFileName(char type, std::string_view identifier);

// An identifier is six letters or digits: nothing else may go into a file name.
bool validIdentifier(std::string_view identifier);

// What a command file holds: the command, then ";" and the data only for a device
// command whose data is not empty; texts and receipts hold the data alone.
std::string commandFileText(char type, std::string_view command, std::string_view data);

// A text as one field of a command or receipt line: ";" becomes "," and every CR or LF
// a blank, so that a name never splits a field or a line.
std::string fieldText(std::string_view text);

// The fields of a reply, split at ";": each without its blanks, CRs and LFs before
// and after; blanks after the last ";" give no last field, and "" gives one empty
// field (as the device program's replies are read).
std::vector<std::string> replyFields(std::string_view reply);

// Field n (from 1) of a reply, "" when the reply has fewer fields.
std::string replyField(const std::vector<std::string> &fields, size_t n);

// True when field 2 of the reply begins with "T": the device program carried the
// command out. A reply without a field 2 never counts as done.
bool replyDone(const std::vector<std::string> &fields);

// True when the reply is a whole refusal: field 2 is "F" and field 3 holds the
// device program's message. Anything else that is not done may have been
// carried out.
bool replyRefused(const std::vector<std::string> &fields);

// What an operation reads of its reply, so that a reply is taken only once it is
// whole: the device program may write it in more than one step.
enum class ReplyShape {
    Plain, // field 2 "T", or "F" with the message in field 3 (every command, a receipt)
    Clock, // the reply to "FDT": on "T" also the date (eight digits) and the time (H:MM:SS)
    State, // the reply to "FTS": field 2 an amount with two decimals, or a refusal
    List,  // the reply to "ACS": no end of its own, whole once it stays the same
};

// True when the reply holds every field its operation reads (never for List).
bool replyWhole(std::string_view reply, ReplyShape shape);

// One article of the device's list (the reply to "ACS", one line each: fields 3, 5,
// 6 and 7 are its number, name, tax group and price).
struct Article
{
    int64_t plu = 0;
    std::string naziv; // padded with blanks or cut to 30 characters
    int64_t tarifa = 0;
    dravlink::Decimal cena;
};

// The articles of the list reply, in its order; lines with fewer than seven fields
// are left out. `lines` receives the number of lines the reply has.
std::vector<Article> articleList(std::string_view reply, int *lines = nullptr);

// The receipt's state in the reply to "FTS": open when field 1 is "T", the open amount
// in field 2. False when field 2 is missing (no answer) or no amount (a refusal or
// a damaged reply).
bool receiptState(std::string_view reply, bool &open, dravlink::Decimal &amount);

// The device's date and time in the reply to "FDT" when field 2 begins with "T":
// field 3 as eight digits (year, month, day) and field 4 as it stands. False otherwise.
bool deviceClock(std::string_view reply, std::string &ymd, std::string &time);

// The question asked when a receipt's reply is not a success: the device program's
// message (field 3, and field 4 as a second line when the reply has exactly four
// fields), or a text of the program's own when there was no reply or it had no
// message, then the offer to send the receipt again.
std::string resendQuestion(const std::vector<std::string> &fields, bool replied);
// Its first part: what was wrong with the reply.
std::string replyProblem(const std::vector<std::string> &fields, bool replied);

} // namespace kelvora::drivers::link
