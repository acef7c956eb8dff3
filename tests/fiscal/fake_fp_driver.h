#pragma once

// A fiscal driver for tests: records every operation the session sends, in
// order, and answers as the test set it up.

#include "fiscal/fp_driver.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvora::test {

struct FakeFpScript
{
    std::vector<std::string> calls; // "Init", "Create", "Open", "Vreme", ...
    fiscal::FpArgs initArgs;
    dravlink::Date vremeDate;       // what the session passed to Vreme
    std::string vremeTime;
    dravlink::Decimal paidAmount;   // what RacunPlati received
    int made = 0;                   // objects the factory made

    // Answers.
    bool openResult = true;
    // Device clock = the arguments of Vreme moved by this many seconds (same date unless set).
    int clockOffsetSeconds = 0;
    std::optional<dravlink::Date> clockDate;
    bool noClock = false;           // Vreme gives no value
    bool noAnswer = false;          // NoAnswer: the device did not answer at all
    std::optional<fiscal::FpReceiptState> receipt = fiscal::FpReceiptState{};
    std::string throwIn;            // "Init" or "Create": that operation raises an error
};

class FakeFpDriver : public fiscal::TFpDriver
{
public:
    explicit FakeFpDriver(std::shared_ptr<FakeFpScript> script) : m_script(std::move(script)) {}

    std::string className() const override { return "TFpRecording"; }

    TFpDriver &Init(const fiscal::FpArgs &args) override
    {
        record("Init");
        m_script->initArgs = args;
        if (m_script->throwIn == "Init")
            throw std::runtime_error("Port nije dostupan");
        return TFpDriver::Init(args);
    }
    TFpDriver &Create(const fiscal::FpArgs &args) override
    {
        record("Create");
        if (m_script->throwIn == "Create")
            throw std::runtime_error("Nepoznata brzina porta");
        return TFpDriver::Create(args);
    }
    void Destroy() override
    {
        record("Destroy");
        TFpDriver::Destroy();
    }
    bool Open() override
    {
        record("Open");
        lConnected = m_script->openResult;
        return m_script->openResult;
    }
    bool Close() override
    {
        record("Close");
        lConnected = false;
        return true;
    }
    bool NoAnswer() const override { return m_script->noAnswer; }
    std::optional<fiscal::FpClock> Vreme(const dravlink::Date &dDate, const std::string &cTime) override
    {
        record("Vreme");
        m_script->vremeDate = dDate;
        m_script->vremeTime = cTime;
        if (m_script->noClock)
            return std::nullopt;
        return fiscal::FpClock{m_script->clockDate.value_or(dDate), shifted(cTime, m_script->clockOffsetSeconds)};
    }
    std::optional<fiscal::FpReceiptState> RacunInfo() override
    {
        record("RacunInfo");
        return m_script->receipt;
    }
    dravlink::Value RacunPlati(const dravlink::Decimal &nAmount) override
    {
        record("RacunPlati");
        m_script->paidAmount = nAmount;
        // The device closes the receipt it was paid.
        if (m_script->receipt)
            m_script->receipt->lOpen = false;
        return true;
    }

private:
    void record(const char *operation) { m_script->calls.emplace_back(operation); }

    // "HH:MM:SS" moved by seconds, within the day.
    static std::string shifted(const std::string &time, int seconds)
    {
        int total = std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60
                    + std::stoi(time.substr(6, 2)) + seconds;
        total = ((total % 86400) + 86400) % 86400;
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
        return text;
    }

    std::shared_ptr<FakeFpScript> m_script;
};

// Offers FakeFpDriver as "TFpRecording" for the life of the object.
class FakeFpClass
{
public:
    FakeFpClass()
        : script(std::make_shared<FakeFpScript>())
        , m_offer("TFpRecording", [s = script] {
            ++s->made;
            return std::make_unique<FakeFpDriver>(s);
        })
    {
    }

    std::shared_ptr<FakeFpScript> script;

private:
    fiscal::ScopedFpDriverClass m_offer;
};

} // namespace kelvora::test
