#pragma once

// TFpHcpBest: an HCP fiscal printer reached through its printer service over
// TCP. Every command is one XML document on a connection of its own: connect,
// send, end the sending side, read the reply until the service closes, check
// the reply's status, close. Nothing stays open between commands, so Open and
// Close do nothing; a failed step is shown at once in the three-line box
// titled "Greska" (the driver's code, the socket error, the device's error).

#include "drivers/framed/held_boxes.h"
#include "drivers/hcp_xml/hcp_xml_tables.h"
#include "fiscal/fp_artsync.h"
#include "fiscal/fp_driver.h"
#include "platform/tcp_client.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::drivers {

class TFpHcpBest : public fiscal::TFpDriver
{
public:
    static constexpr int DefaultPort = 3535;
    static constexpr const char *LocalHost = "127.0.0.1";
    // The service must accept a connection within ConnectLimitMs and answer
    // whole within ReplyLimitMs; either limit passing is socket error 10060.
    static constexpr int ConnectLimitMs = 5000;
    static constexpr int ReplyLimitMs = 60000;

    std::string className() const override { return "TFpHcpBest"; }

    // cIp and nPort; a blank host or a port 0 counts as not given (the local
    // machine, 3535). Talks to no device.
    fiscal::TFpDriver &Init(const fiscal::FpArgs &args) override;
    // A host or port given replaces the stored one; fills the three error tables.
    fiscal::TFpDriver &Create(const fiscal::FpArgs &args = {}) override;
    void Destroy() override;
    bool Open() override;
    bool Close() override;
    // The device clock (STANJE_KASE); the arguments are not used. A failed or
    // unusable reply gives the empty date and time.
    std::optional<fiscal::FpClock> Vreme(const dravlink::Date &dDate, const std::string &cTime) override;
    dravlink::Value Papir(int nLines) override;
    dravlink::Value Poruka(const std::string &cLine1, const std::string &cLine2) override;
    dravlink::Value Depozit(const dravlink::Decimal &nAmount) override;
    dravlink::Value Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom = {},
                             const dravlink::Date &dTo = {}) override;
    dravlink::Value Letnje() override;
    dravlink::Value Zimsko() override;
    dravlink::Value Fioka() override;
    dravlink::Value Status(const std::vector<dravlink::Value> &args = {}) override;
    bool ArtikalTest() override;
    bool ArtikalBrisi(int64_t nPlu) override;
    dravlink::Value ArtikleCitaj(fiscal::FpArticleWindow *oWin) override;
    dravlink::Value ArtikleBrisi() override;
    dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay) override;
    std::optional<fiscal::FpReceiptState> RacunInfo() override;
    dravlink::Value RacunPlati(const dravlink::Decimal &nAmount) override;
    // The payments document (cash, cheque, card, each only when above 0).
    bool RacunZatvori(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek,
                      const dravlink::Decimal &nKre) override;
    // No connection, or the connection failed before the whole reply came.
    bool NoAnswer() const override;
    // Cash, cheque, card: the payments document's order.
    std::vector<fiscal::FpPayKind> PayOrder() const override;

    // The service's address.
    std::string cHost = LocalHost;
    int nPort = DefaultPort;

    // The last exchange.
    std::string cBuffer;
    int nError = 0;
    int nErrSub = 0;
    int nErrFp = 0;
    bool socketOpen() const { return m_socket.isOpen(); }

    // One row of attribute values; an attribute the tag lacks reads as no value.
    using Row = std::vector<std::optional<std::string>>;

protected:
    bool Message(const std::string &cXml);
    bool iOpen();
    bool Send(const std::string &cXml);
    bool Receive();
    bool iClose();
    void ErrDisplay();

    // The attributes of each top-level element of the reply named cTag.
    std::vector<Row> ReadTagAttr(const std::string &cXml, const std::string &cTag,
                                 const std::vector<std::string> &aAttr) const;
    // The attributes of each child of each top-level element named cTag.
    std::vector<Row> ReadTagAttr2(const std::string &cXml, const std::string &cTag,
                                  const std::vector<std::string> &aAttr) const;

    // "KOMANDE" with one DATA element, declaration and CR LF included.
    static std::string commandDocument(const std::string &dataElement);
    // "ARTICAL" with one DATA element.
    static std::string articleDocument(const std::string &dataElement);
    // Sends KOMANDE CMD=cmd; on failure shows failText titled "Paznja".
    bool command(const std::string &cmd, const std::string &failText);
    // An article command (CMD 'N' or 'P'); the name goes as UTF-8.
    bool articleCommand(char cmd, int64_t nPlu, const std::string &naziv852, int64_t nTarifa,
                        const dravlink::Decimal &nCena);

    hcpxml::ErrorTable aError;
    hcpxml::ErrorTable aErrSub;
    hcpxml::ErrorTable aErrFp;

private:
    platform::TcpClient m_socket;
    // The last exchange got no answer (NoAnswer).
    bool m_noAnswer = false;
    // The last reply was whole and stated an error: the service refused the document.
    bool m_refused = false;
    bool statedRefusal() const { return m_refused; }
    // The status number of the last reply read, as written; empty without one.
    std::string m_status;
    const std::string &statusNumber() const { return m_status; }
    // The device's error for a number already in use, and for an empty article memory.
    static constexpr int ArticleExists = 10;
    static constexpr int EmptyBase = 43;
    // The service's article list holds exactly this article under nPlu.
    bool holdsArticle(int64_t nPlu, const std::string &naziv852, int64_t nTarifa, const dravlink::Decimal &nCena);
    // The numbers of the service's article list; no value when it was not read.
    std::optional<std::vector<std::string>> articleNumbers();
    // True only when the service's list was read and holds nothing under nPlu.
    bool articleMissing(int64_t nPlu);
    // The lines' articles the service's list lacks programmed again; true when
    // there was one and each was taken.
    bool programMissing(const std::vector<fiscal::FpSaleLine> &lines);
    // Held while a refused lines document is decided.
    framed::HeldBoxes m_boxes;
    // The open receipt's state; no value when the device could not tell.
    std::optional<fiscal::FpReceiptState> receiptState();
    // Tells the user of a receipt stopped once its lines went (why: the step that failed).
    void stoppedOpen(const std::string &dokId, const std::string &why) const;

    // The device's error for paper out: the document was not done, or, where
    // the service prints a document as it goes, done up to where the paper ran out.
    static constexpr int PaperOutCode = 218;
    bool paperOut() const { return m_refused && nErrFp == PaperOutCode; }
    // While set, paper out is the paper box's to show, not the error box's.
    bool m_paperBox = false;
    // The waiter gave the receipt up for paper: it is not asked again for it.
    bool m_paperGivenUp = false;
    // Asks for paper; true when it is in again.
    bool paperPutIn();
    // A document the service does whole or not at all; after paper out, sent
    // again once paper is in.
    bool messageUntilPaper(const std::string &cXml);
    // A document of entries the service does in order (sale lines, payments),
    // built from entry `from` on, with each entry's amount; after paper out,
    // once paper is in, the entries the service's open receipt shows undone.
    // due: for payments, what the open receipt owed before them (closed after
    // paper out is paid); no value for sale lines (the receipt's amount is what
    // printed of them). False when they did not all go.
    bool sendUntilPaper(const std::function<std::string(size_t from)> &document,
                        const std::vector<dravlink::Decimal> &amounts, const std::optional<dravlink::Decimal> &due);
};

// A value as the service's documents write it: trimmed, in single quotes, the
// five characters XML reserves as entity references.
std::string hcpXmlValue(const std::string &text);

// Offers "TFpHcpBest" in the program's driver table.
void registerHcpXmlDrivers();

} // namespace kelvora::drivers
