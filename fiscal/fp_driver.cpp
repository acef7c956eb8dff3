/*
 * Supplies the base driver's answers and the table that turns a class name into a new driver
 * object. A driver overrides the operations its device has, and the rest fall through to the
 * bodies here, which mostly send nothing and give false or no value. Init stores the construction
 * arguments and Create then lays further ones over them. The indicator blocks set in Init stay
 * callable until Destroy empties them. The table holds factories rather than drivers, so each
 * successful make hands its caller an object of its own.
 */
#include "fiscal/fp_driver.h"

namespace kelvora::fiscal {

using dravlink::Decimal;
using dravlink::Value;

namespace {

Value doNothing(const std::vector<Value> &)
{
    return Value();
}

} // namespace

FpArticleWindow::~FpArticleWindow() = default;

TFpDriver::TFpDriver() = default;
TFpDriver::~TFpDriver() = default;

TFpDriver &TFpDriver::Init(const FpArgs &args)
{
    // Unlike Create, this replaces the whole set, so arguments with no value overwrite earlier
    // ones too.
    m_args = args;
    SetRx = doNothing;
    SetTx = doNothing;
    return *this;
}

TFpDriver &TFpDriver::Create(const FpArgs &args)
{
    // An argument without a value leaves the stored one alone: after Init with port 3 and speed
    // 9600, Create with only speed 19200 keeps port 3, and Create() changes nothing.
    auto keep = [](Value &stored, const Value &given) {
        if (!given.isNil())
            stored = given;
    };
    keep(m_args.cFile, args.cFile);
    keep(m_args.cIp, args.cIp);
    keep(m_args.nPort, args.nPort);
    keep(m_args.nSpeed, args.nSpeed);
    keep(m_args.lCyrillic, args.lCyrillic);
    return *this;
}

void TFpDriver::Destroy()
{
    SetRx = nullptr;
    SetTx = nullptr;
}

bool TFpDriver::Open()
{
    return false;
}

bool TFpDriver::Close()
{
    return false;
}

std::optional<FpClock> TFpDriver::Vreme(const dravlink::Date &, const std::string &)
{
    return std::nullopt;
}

Value TFpDriver::Papir(int)
{
    return Value();
}

Value TFpDriver::Poruka(const std::string &, const std::string &)
{
    return Value();
}

Value TFpDriver::Depozit(const Decimal &)
{
    return Value();
}

Value TFpDriver::Izvestaj(QWidget *, const std::string &, const dravlink::Date &, const dravlink::Date &)
{
    return Value();
}

Value TFpDriver::IzvestajArtikala(QWidget *oWin, const std::string &stampOd, const std::string &stampDo)
{
    // The call is virtual, so a driver that overrides only Izvestaj answers this report as well.
    return Izvestaj(oWin, "A", dravlink::Date::parse(stampOd, dravlink::DateOrder::YMD),
                    dravlink::Date::parse(stampDo, dravlink::DateOrder::YMD));
}

Value TFpDriver::Letnje()
{
    return Value();
}

Value TFpDriver::Zimsko()
{
    return Value();
}

Value TFpDriver::Fioka()
{
    return Value();
}

Value TFpDriver::Status(const std::vector<Value> &)
{
    return Value();
}

bool TFpDriver::ArtikalTest()
{
    return false;
}

bool TFpDriver::ArtikalBrisi(int64_t)
{
    return false;
}

Value TFpDriver::ArtikleCitaj(FpArticleWindow *)
{
    return Value();
}

Value TFpDriver::ArtikleBrisi()
{
    return Value();
}

Value TFpDriver::Racun(QWidget *, const std::string &, const TTypePtr &)
{
    return Value();
}

std::optional<FpReceiptState> TFpDriver::RacunInfo()
{
    return std::nullopt;
}

std::optional<Decimal> TFpDriver::Promet()
{
    return std::nullopt;
}

bool TFpDriver::RacunZatvori(const Decimal &, const Decimal &, const Decimal &)
{
    return false;
}

bool TFpDriver::NoAnswer() const
{
    return false;
}

std::vector<FpPayKind> TFpDriver::PayOrder() const
{
    return {FpPayKind::Card, FpPayKind::Cheque, FpPayKind::Cash};
}

bool TFpDriver::CanTellOpenReceipt() const
{
    return true;
}

bool TFpDriver::ConfirmedLate(const std::string &)
{
    return false;
}

bool TFpDriver::RefusedLate(const std::string &)
{
    return false;
}

Value TFpDriver::RacunPlati(const Decimal &)
{
    return Value();
}

Value TFpDriver::Tekst(const std::vector<std::string> &)
{
    return Value();
}

void TFpDriver::LedSend(bool lOn)
{
    // Destroy leaves the block empty; the test turns a later call into no action.
    if (SetTx)
        SetTx({Value(lOn)});
}

void TFpDriver::LedReceive(bool lOn)
{
    if (SetRx)
        SetRx({Value(lOn)});
}

// Names stay unique without regard to case, so the first match in any lookup is the only one.
// Adding "TFP600" over "TFp600" keeps the entry's place, takes the new spelling and returns the
// old factory; a new name returns an empty one.
FpDriverFactory FpDriverRegistry::add(std::string_view className, FpDriverFactory factory)
{
    for (auto &[name, stored] : m_classes) {
        if (dravlink::sameName(name, className)) {
            FpDriverFactory previous = std::move(stored);
            name = std::string(className);
            stored = std::move(factory);
            return previous;
        }
    }
    m_classes.emplace_back(std::string(className), std::move(factory));
    return {};
}

void FpDriverRegistry::remove(std::string_view className)
{
    std::erase_if(m_classes, [&](const auto &entry) { return dravlink::sameName(entry.first, className); });
}

bool FpDriverRegistry::contains(std::string_view className) const
{
    for (const auto &entry : m_classes)
        if (dravlink::sameName(entry.first, className))
            return true;
    return false;
}

std::unique_ptr<TFpDriver> FpDriverRegistry::make(std::string_view className) const
{
    // A name may be stored with an empty factory, and calling an empty std::function would throw.
    for (const auto &[name, factory] : m_classes)
        if (dravlink::sameName(name, className))
            return factory ? factory() : nullptr;
    return nullptr;
}

std::vector<std::string> FpDriverRegistry::classNames() const
{
    std::vector<std::string> names;
    names.reserve(m_classes.size());
    for (const auto &entry : m_classes)
        names.push_back(entry.first);
    return names;
}

FpDriverRegistry &fpDriverRegistry()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static FpDriverRegistry registry;
    return registry;
}

// The name must be declared before the previous factory, since members are initialised in
// declaration order and add reads the name.
ScopedFpDriverClass::ScopedFpDriverClass(std::string className, FpDriverFactory factory)
    : m_className(std::move(className))
    , m_previous(fpDriverRegistry().add(m_className, std::move(factory)))
{
}

// Objects for the same name must end in reverse order. With F1 laid over F0 and then F2 over F1,
// ending the inner one restores F1 and the outer one F0; the other way round, F1 would remain.
ScopedFpDriverClass::~ScopedFpDriverClass()
{
    if (m_previous)
        fpDriverRegistry().add(m_className, std::move(m_previous));
    else
        fpDriverRegistry().remove(m_className);
}

} // namespace kelvora::fiscal
