#include "drivers/receipt/fp_receipt_flow.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/fp_state.h"
#include "fiscal/placanje.h"
#include "fiscal/screen_hook.h"
#include "platform/prompt.h"
#include "platform/kill_point.h"
#include "core/text_utils.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;
using fiscal::FpReceiptState;
using fiscal::FpSaleLine;

namespace {

using text::CrLf;

void stopped(const std::string &dokId, const std::string &why)
{
    FpReceiptNotIssued(dokId, why);
}

bool silent(const FpReceiptDevice &device)
{
    return device.noAnswer && device.noAnswer();
}

// A device that did not answer at all is not asked again.
std::optional<FpReceiptState> askState(const FpReceiptDevice &device)
{
    if (std::optional<FpReceiptState> state = device.state())
        return state;
    if (silent(device))
        return std::nullopt;
    return device.state();
}

// A stop after the device's silence: its communication message says it all.
void stopped(const std::string &dokId, const std::string &why, bool lost)
{
    if (!lost)
        stopped(dokId, why);
}

// Whether the recovery the caller runs after a stop asks the device what it holds
// of the receipt and names the receipt in a message of its own when it is not
// simply printed or failed.
bool recoveryTells(const fiscal::TFpDriver *driver)
{
    return driver && driver->CanTellOpenReceipt() && !driver->NoAnswer();
}

void stoppedOpen(const std::string &dokId, const std::string &why, const FpReceiptDevice &device, bool lost)
{
    FpReceiptStoppedOpen(dokId, why, device.driver, lost);
}

} // namespace

void FpReceiptNotIssued(const std::string &dokId, const std::string &why, const char *title)
{
    platform::prompt().message(nullptr, title,
                               (why.empty() ? std::string() : why + CrLf) + cp852("Fiskalni račun ") + dokId
                                   + " nije izdat.");
}

void FpReceiptNotClaimed()
{
    // Printed already, or being issued: never "not issued". A lost session has
    // said all there is in its own box.
    if (!fiscal::fpSessionLost())
        platform::prompt().message(nullptr, "Paznja !", cp852("Račun je već fiskalizovan ili se upravo izdaje."));
}

void FpReceiptStoppedOpen(const std::string &dokId, const std::string &why, const fiscal::TFpDriver *driver, bool lost,
                          const char *title)
{
    if (lost)
        return;
    if (recoveryTells(driver)) {
        if (!why.empty())
            platform::prompt().message(nullptr, title, why);
        return;
    }
    platform::prompt().message(nullptr, title,
                               (why.empty() ? std::string() : why + CrLf) + cp852("Fiskalni račun ") + dokId
                                   + cp852(" čeka proveru."));
}

void FpReceiptRefused(const std::string &dokId, const std::string &why)
{
    const std::string text = why + CrLf + cp852("Fiskalni račun ") + dokId + " nije izdat." + CrLf
                             + cp852("Račun je označen za proveru. Obavestite administratora.");
    fiscal::fpMarkRefused(dokId, text);
    platform::prompt().message(nullptr, "Paznja !", text);
}

void FpMirrorCheck(const std::string &dokId, const std::function<bool(int64_t)> &articleMissing)
{
    TQueryPtr mirrored = TQuery::New();
    mirrored->Query = std::string("select f.plu from fp_artikli f") + CrLf
                      + "where f.kasa=funkcije.fp_kasa() and f.plu is not null" + CrLf
                      + "order by coalesce(f.naziv in (select a.naziv from kasa_stav k join artikli a"
                      + " on a.sifra=k.sifra where k.kid=$KLIJENT and k.dokid=$DOKID), false) desc, f.plu limit 1;";
    mirrored->set("KLIJENT", SysPos()->get("Kli_Sifra"));
    mirrored->set("DOKID", dokId);
    const int64_t plu = dravlink::PGGET(Value(mirrored)).toInt();
    // Only a device that answered that it holds none loses the mirror: a silent
    // one is told by the receipt's own first command.
    if (plu > 0 && articleMissing(plu))
        dravlink::PGEXEC(Value("delete from fp_artikli where kasa=funkcije.fp_kasa();"));
}

bool FpDeviceFree(QWidget *owner, const std::string &dokId, fiscal::TFpDriver *driver)
{
    std::string why;
    bool lost = false;
    if (driver) {
        why = fiscal::fpFreeDevice(owner, *driver, dokId, lost);
    } else if (const std::vector<fiscal::FpUnconfirmed> inFlight = fiscal::fpInFlight(); !inFlight.empty()) {
        why = cp852("Fiskalni račun ") + inFlight.front().dokId + cp852(" se još izdaje; račun ") + dokId + cp852(" ne može da počne.");
    }
    if (why.empty() && !lost)
        return true;
    stopped(dokId, why, lost);
    return false;
}

namespace {

// A line the device cannot take; empty when there is none.
std::string negativeLineProblem(const std::vector<FpSaleLine> &lines, bool negativeLines)
{
    if (negativeLines)
        return std::string();
    for (const FpSaleLine &line : lines)
        if (line.kol.isNegative())
            return "Stavka " + line.naziv + cp852(" ima negativnu količinu; fiskalni uređaj je ne prima.");
    return std::string();
}

// The progress window, shown from the first statement to the last sale line.
class ProgressWindow
{
public:
    explicit ProgressWindow(QWidget *owner) : m_window(fiscal::showSaleProgress(owner)) {}
    ~ProgressWindow() { close(); }

    fiscal::SaleProgress &operator*() { return *m_window; }
    void close() { m_window.reset(); }

private:
    std::unique_ptr<fiscal::SaleProgress> m_window;
};

// Steps 1 and 2: false when the receipt stopped (marked Failed and said to).
bool checkedLines(ProgressWindow &window, const std::string &dokId, const FpArticleCommands &articles,
                  int taxGroups, bool negativeLines, std::vector<FpSaleLine> &lines,
                  const std::function<bool()> &noAnswer = {})
{
    // Whether an article the device did not take got no answer at all.
    bool lost = false;
    FpArticleCommands checked = articles;
    if (articles.add) {
        checked.add = [&](int64_t plu, const std::string &naziv, const std::string &jm, int64_t tarifa,
                          const Decimal &cena) {
            const bool ok = articles.add(plu, naziv, jm, tarifa, cena);
            lost = !ok && noAnswer && noAnswer();
            return ok;
        };
    }
    if (articles.price) {
        checked.price = [&](int64_t plu, const Decimal &cena) {
            const bool ok = articles.price(plu, cena);
            lost = !ok && noAnswer && noAnswer();
            return ok;
        };
    }
    // Tax groups first: nothing is programmed for a receipt that cannot go out.
    std::string problem = fiscal::FpArtSync(*window, dokId, checked, [&] {
        if (!fiscal::fpSaleLines(dokId, lines))
            return std::string(cp852("Stavke računa se ne mogu pročitati."));
        const std::string problem = fiscal::fpSaleLineProblem(lines, taxGroups, false);
        return problem.empty() ? negativeLineProblem(lines, negativeLines) : problem;
    });
    platform::killPoint("programmed");
    if (problem.empty() && !fiscal::fpSaleLines(dokId, lines))
        problem = cp852("Stavke računa se ne mogu pročitati.");
    if (problem.empty())
        problem = fiscal::fpSaleLineProblem(lines, taxGroups, true);
    const std::string negative = negativeLineProblem(lines, negativeLines);
    if (problem.empty())
        problem = negative;
    // A lost session has shown its one box: what failed with it says nothing of the articles.
    if (!problem.empty() && fiscal::fpSessionLost()) {
        window.close();
        return false;
    }
    if (!problem.empty() && problem == negative) {
        // Refused again at every try: the administrator settles it.
        window.close();
        FpReceiptRefused(dokId, problem);
        return false;
    }
    if (!problem.empty()) {
        window.close();
        fiscal::fpMarkFailed(dokId);
        stopped(dokId, problem, lost);
        return false;
    }
    return true;
}

// The device's error boxes from here on held back; shown when this goes, unless dropped.
class HeldErrors
{
public:
    explicit HeldErrors(const FpReceiptDevice &device) : m_device(device)
    {
        if (m_device.holdErrors && m_device.releaseErrors)
            m_device.holdErrors();
    }
    ~HeldErrors()
    {
        if (m_device.holdErrors && m_device.releaseErrors)
            m_device.releaseErrors(m_show);
    }
    void drop() { m_show = false; }

private:
    const FpReceiptDevice &m_device;
    bool m_show = true;
};

// One sale line. Refused, the device is asked whether it holds the line's article,
// whatever its refusal said (devices tell it in different ways); one it plainly
// does not hold is programmed again and the line sent once more, so that a
// receipt is not left open with nothing on it. Never more than once: a line
// refused again stops the receipt. A line taken in the end shows no error box.
bool sendLine(const FpReceiptDevice &device, const FpSaleLine &line)
{
    const auto send = [&] { return device.saleLine ? device.saleLine(line) : device.line(line.plu, line.kol); };
    if (!device.articleMissing || !device.articles.add || line.plu <= 0)
        return send();
    HeldErrors held(device);
    bool sold = send();
    // No answer at all: the line may stand; the device is not asked again.
    if (!sold && !silent(device) && device.articleMissing(line.plu)
        && device.articles.add(line.plu, line.naziv, line.jm, line.tarifa, line.cena))
        sold = send();
    if (sold)
        held.drop();
    return sold;
}

// Steps 1 to 4: false when the receipt stopped (and has been said to).
bool sendLines(QWidget *owner, const std::string &dokId, const FpReceiptDevice &device)
{
    if (!FpDeviceFree(owner, dokId, device.driver))
        return false;
    if (device.articleMissing) {
        FpMirrorCheck(dokId, device.articleMissing);
        // Its communication message is the only one.
        if (silent(device)) {
            fiscal::fpMarkFailed(dokId);
            return false;
        }
    }
    ProgressWindow window(owner);
    std::vector<FpSaleLine> lines;
    if (!checkedLines(window, dokId, device.articles, device.taxGroups, device.negativeLines, lines,
                      device.noAnswer))
        return false;

    const std::optional<Decimal> turnover = device.turnover ? device.turnover() : std::nullopt;
    if (device.turnover && !turnover) {
        window.close();
        fiscal::fpMarkFailed(dokId);
        stopped(dokId, std::string(), silent(device));
        return false;
    }
    if (!fiscal::fpBeginReceipt(dokId, turnover)) {
        window.close();
        FpReceiptNotClaimed();
        return false;
    }
    platform::killPoint("claimed");

    device.header();
    if (!device.open()) {
        window.close();
        if (device.openSentNothing && device.openSentNothing()) {
            fiscal::fpMarkFailed(dokId);
            stopped(dokId, std::string(), silent(device));
            return false;
        }
        if (silent(device))
            return false;
        // Nothing open on the device: nothing of the receipt is there.
        const std::optional<FpReceiptState> state = askState(device);
        if (state && !state->lOpen)
            fiscal::fpMarkFailed(dokId);
        stopped(dokId, std::string(), silent(device));
        return false;
    }
    // From here the device's open receipt is this one's.
    fiscal::fpMarkOpened(dokId);
    platform::killPoint("opened");

    (*window).setRange(fiscal::SaleProgress::Lines, static_cast<int>(lines.size()));
    for (size_t row = 0; row < lines.size(); ++row) {
        (*window).step(fiscal::SaleProgress::Lines, static_cast<int>(row + 1));
        if (!sendLine(device, lines[row])) {
            window.close();
            if (device.lineLeftNothing && device.lineLeftNothing()) {
                fiscal::fpMarkFailed(dokId);
                stopped(dokId, "Stavka " + lines[row].naziv + " nije primljena.", silent(device));
                return false;
            }
            stoppedOpen(dokId, "Stavka " + lines[row].naziv + " nije primljena.", device, silent(device));
            return false;
        }
        platform::killPoint("line");
    }
    return true;
}

// Gives the focus back to what had it when the receipt began (right after the payment
// dialog has closed nothing may hold it yet: the receipt's owner gets it then).
class FocusKeeper
{
public:
    explicit FocusKeeper(QWidget *owner)
        : m_focus(QApplication::focusWidget() ? QApplication::focusWidget() : owner)
    {
    }
    void giveBack() const
    {
        if (m_focus) {
            m_focus->window()->activateWindow();
            m_focus->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    QPointer<QWidget> m_focus;
};

} // namespace

Value FpReceiptHandOver(QWidget *owner, const std::string &dokId, const TTypePtr &oPay, const FpReceiptFile &device)
{
    const FocusKeeper focus(owner);
    const TTypePtr pay = oPay ? oPay : TType::New();
    auto giveFocusBack = [&] {
        focus.giveBack();
        return pairsToArray(pay->GetData());
    };

    if (!FpDeviceFree(owner, dokId, device.driver))
        return giveFocusBack();
    std::string text;
    {
        ProgressWindow window(owner);
        std::vector<FpSaleLine> lines;
        if (!checkedLines(window, dokId, device.articles, device.taxGroups, device.negativeLines, lines))
            return giveFocusBack();
        Decimal due;
        for (const FpSaleLine &line : lines)
            due += (line.kol * line.cena).round(2);
        const Decimal got = pay->get("Got").toNumber();
        const Decimal cek = pay->get("Cek").toNumber() + pay->get("Rac").toNumber();
        const Decimal kre = pay->get("Kre").toNumber();
        if (got.isNegative() || cek.isNegative() || kre.isNegative() || (due > 0 && (got + cek + kre).isZero())) {
            window.close();
            fiscal::fpMarkFailed(dokId);
            stopped(dokId, cp852("Plaćanje nije ispravno; nije poslato fiskalnom uređaju."));
            return giveFocusBack();
        }
        // The device cannot tell its turnover: a receipt cut short from here on is
        // never taken for one that did not print.
        if (!fiscal::fpBeginReceipt(dokId, std::nullopt)) {
            window.close();
            FpReceiptNotClaimed();
            return giveFocusBack();
        }
        // Handed over whole: anything from here on may stand on the device.
        fiscal::fpMarkOpened(dokId);
        platform::killPoint("claimed");
        text = device.text(lines, *window);
    }

    // The receipt goes whole, its payment with it: only once that is recorded, so that
    // a later recovery never takes a printed receipt for one that did not print.
    if (!fiscal::fpMarkPaying(dokId)) {
        stopped(dokId, cp852("Stanje računa se ne može upisati; račun nije poslat fiskalnom uređaju."));
        return giveFocusBack();
    }
    switch (device.handOver(text)) {
    case FpHandOver::Printed:
        fiscal::fpMarkPrinted(dokId);
        break;
    case FpHandOver::NotPrinted:
        fiscal::fpMarkFailed(dokId);
        stopped(dokId, std::string());
        break;
    case FpHandOver::Unknown:
        // It may have printed: never "not issued". The recovery the caller runs
        // asks a device that can tell and says what it holds; one that cannot be
        // asked now leaves the receipt to the next recovery, and the user is told.
        if (!recoveryTells(device.driver))
            platform::prompt().message(nullptr, "Paznja !",
                                       cp852("Nije poznato da li je fiskalni uređaj odštampao račun ") + dokId
                                           + cp852("; račun čeka proveru."));
        break;
    }
    return giveFocusBack();
}

Value FpReceiptFlow(QWidget *owner, const std::string &dokId, const TTypePtr &oPay, const FpReceiptDevice &device)
{
    const FocusKeeper focus(owner);
    const TTypePtr pay = oPay ? oPay : TType::New();
    auto giveFocusBack = [&] {
        focus.giveBack();
        return pairsToArray(pay->GetData());
    };

    if (!sendLines(owner, dokId, device))
        return giveFocusBack();

    const std::optional<FpReceiptState> due = askState(device);
    const std::string dueUnknown = cp852("Stanje računa na fiskalnom uređaju nije poznato; plaćanje nije poslato.");
    if (!due) {
        stoppedOpen(dokId, dueUnknown, device, silent(device));
        return giveFocusBack();
    }
    // Nothing open: the device proves nothing of the receipt stands.
    if (!due->lOpen) {
        stopped(dokId, dueUnknown);
        return giveFocusBack();
    }
    KorekturaPlacanja(owner, *pay, due->nAmount);
    const Decimal got = pay->get("Got").toNumber();
    const Decimal cek = pay->get("Cek").toNumber() + pay->get("Rac").toNumber();
    const Decimal kre = pay->get("Kre").toNumber();
    if (got.isNegative() || cek.isNegative() || kre.isNegative()
        || (due->nAmount > 0 && (got + cek + kre).isZero())) {
        stoppedOpen(dokId, cp852("Plaćanje nije ispravno; nije poslato fiskalnom uređaju."), device, false);
        return giveFocusBack();
    }
    platform::killPoint("before-payment");

    // Recorded first, as the hand-over above.
    if (!fiscal::fpMarkPaying(dokId)) {
        stoppedOpen(dokId, cp852("Stanje računa se ne može upisati; plaćanje nije poslato fiskalnom uređaju."), device,
                    false);
        return giveFocusBack();
    }
    const bool paid = device.pay(got, cek, kre);
    platform::killPoint("closed");
    // No answer at all: the receipt stays being issued, and the recovery tells
    // from the device whether it printed once the device answers again.
    if (!paid && silent(device))
        return giveFocusBack();
    // Closed on the device is printed, also when the close's reply was garbled.
    const std::optional<FpReceiptState> after = askState(device);
    if (after && !after->lOpen) {
        fiscal::fpMarkPrinted(dokId);
        return giveFocusBack();
    }
    // Paid and the device's state not known: it may have printed, and the
    // recovery's message is the only one.
    std::string why;
    if (after || !recoveryTells(device.driver))
        why = paid ? cp852("Fiskalni isečak je ostao otvoren.") : cp852("Plaćanje nije primljeno.");
    stoppedOpen(dokId, why, device, !after && silent(device));
    return giveFocusBack();
}

void KorekturaPlacanja(QWidget *owner, TType &oPay, const Decimal &deviceAmount)
{
    oPay.set("Izn", deviceAmount);
    if (fiscal::POVRACAJ(oPay))
        return;
    if (oPay.get("Rac").toNumber().isZero()) {
        fiscal::correctPayment(owner, oPay);
        return;
    }
    oPay.set("Got", Decimal(0));
    oPay.set("Cek", Decimal(0));
    oPay.set("Kre", Decimal(0));
    oPay.set("Rac", deviceAmount);
    oPay.set("Upl", deviceAmount);
    platform::prompt().message(nullptr, "Paznja", "Korektura placanja sa automatskim zatvaranjem.");
}

} // namespace kelvora::drivers
