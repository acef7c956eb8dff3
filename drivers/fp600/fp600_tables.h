#pragma once

// The data of the FP-600 family: letter table, tax-group letters, and what
// sets its models apart (the FP-600 itself, the FP-550 and the DP-25): status
// tests and texts, error box, and the forms of their commands.

#include "drivers/framed/device_model.h"
#include "drivers/framed/letter_map.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::drivers::fp600 {

// The letters of the Serbian Cyrillic alphabet in code page 852, the device's
// Cyrillic page (Windows-1251) and the device's Latin page.
const framed::LetterMap &letterMap();

// The tax-group letters: entry n is the letter of tax group n (0 .. 8).
const std::vector<std::string> &taxLetters();

// How a sale line carries its quantity.
enum class QuantityForm {
    Plain,      // "*" and three decimals whenever the quantity is not 1
    SplitAtTen, // below 10 as Plain; from 10 on the whole units, then the rest
    Signed,     // "+" or "-" always, then as Plain
};

// One model of the family.
struct FamilyModel
{
    framed::DeviceModel device;
    bool hardwareHandshake = false;
    // What Create writes into SysApp: change allowed on cheque and card, name width.
    int maxKusurCek = 0;
    int maxLength = 30;
    // Case mode of the cashier's surname in the receipt header; no header when empty.
    std::string surnameCase = "*";
    int64_t testPlu = 65000;
    // The operator password when the setting gives none, and its length.
    std::string defaultPassword = "5826";
    size_t passwordLength = 4;
    // The opening waits for the display and the paper and opens the drawer.
    bool openingChecks = true;
    // The receipt waits while the paper is out before opening, each line and the payments.
    bool paperWaits = false;
    // Paper out also when the control tape is out (status byte 3 bit 2).
    bool controlTapeTest = true;
    QuantityForm quantity = QuantityForm::Plain;
    // Written before every payment amount.
    std::string paymentSign;
    // Interim report: data of command 69.
    std::string interimData = "2";
    // The day's payment totals: command, data, type letters, fields (from 0).
    std::string paymentsCmd = "110";
    std::string paymentsData;
    std::vector<std::string> paymentsTypes = {"N", "N", "N", "N", "N"};
    size_t cashField = 0;
    size_t cardField = 1;
    size_t chequeField = 2;
    // Daily closing: data of command 69; the report counter (command 64) exists.
    std::string closingData = "0A";
    bool reportCounter = true;
    // Article records: field count (the name is the last); a read of one
    // article tests its flag.
    size_t articleFields = 6;
    bool pluGetTestsFlag = true;
    // Article names: width, and whether they are cut to it before the
    // conversion (else the converted name is padded).
    size_t nameWidth = 30;
    bool nameCutFirst = false;
    // Customer display: page of its lines; "63" follows the blanking "33".
    std::string_view displayPage = framed::CP_FPR_CYR;
    bool displayReset = true;
};

const FamilyModel &fp600Model();
const FamilyModel &fp550Model();
const FamilyModel &dp25Model();

// The shared device layer's part of the FP-600 model.
const framed::DeviceModel &deviceModel();

} // namespace kelvora::drivers::fp600
