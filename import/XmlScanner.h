// A lean reader of the XML a workbook package holds, for its large parts: one pass over the text, whole in
// memory or read on through a window of bounded size, sending the same element and character events as the
// streaming XML parser with namespace processing. It reads only the plain constructs those parts are written
// with (the XML declaration in UTF-8, elements, attributes, namespace prefixes, character and entity
// references, CDATA sections) and gives up, answering Unsure, at anything else or at anything it cannot vouch
// is well-formed: the caller then reads the text with the full parser, which also words every fault. Up to
// the point where it gave up, its events are those the full parser sends.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class XmlScanner {
  public:
    // An attribute of a namespace is named "namespace<separator>local".
    struct Attribute {
        std::string_view name;
        std::string_view value;
    };
    class Handler {
      public:
        virtual ~Handler() = default;
        // An element's namespace ("" for none; the same text stays at the same address through the run),
        // local name and attributes in their order, namespace declarations left out. The texts last
        // for the call.
        virtual void startElement(std::string_view ns, std::string_view local,
                                  std::span<const Attribute> atts) = 0;
        virtual void endElement(std::string_view ns, std::string_view local) = 0;
        // Character data (references resolved, line ends as "\n"); an element's text may come in pieces.
        virtual void characters(const char* s, std::size_t length) = 0;
        // An element of plain character data only, "<v>12</v>", offered whole: true when the handler took
        // it as its start, its text (when not empty) and its end; false to be sent those three events.
        virtual bool textElement(std::string_view ns, std::string_view local, std::span<const Attribute> atts,
                                 std::string_view text) {
            return false;
        }
        // An element whose only content is one such element without attributes, "<c r="A1"><v>12</v></c>",
        // offered whole: true when the handler took it as the outer start, the inner start, its text (when
        // not empty), the inner end and the outer end; false to be sent those events (or offered the inner
        // element as above). Both elements are in the namespace `ns`.
        virtual bool elementWithTextChild(std::string_view ns, std::string_view local,
                                          std::span<const Attribute> atts, std::string_view child,
                                          std::string_view text) {
            return false;
        }
    };

    enum class Result {
        Done,    // the whole text was read: it is well-formed
        Stopped, // a handler called stop
        Unsure,  // given up: the text needs the full parser
    };

    // Copies up to `size` bytes of the text into `to`: how many, 0 at its end, a negative number when the
    // text cannot be read (the run then gives up).
    using Source = std::function<std::ptrdiff_t(char* to, std::size_t size)>;
    // The longest stretch a run from a source holds in memory: a construct longer than this is given up on.
    static constexpr std::size_t kMaxWindow = std::size_t{16} << 20;

    // The whole text in memory.
    XmlScanner(std::string_view text, Handler& handler, char separator)
        : text_(text), handler_(handler), separator_(separator) {}
    // The text read from a source piece by piece into a window of about `window` bytes (more only while a
    // single construct needs it), with the same events and result as a run over the whole text.
    XmlScanner(Source source, std::size_t window, Handler& handler, char separator)
        : source_(std::move(source)), window_(window), handler_(handler), separator_(separator) {}
    Result run();
    // Called from a handler: no further event is sent.
    void stop() { stopped_ = true; }

  private:
    struct Binding {
        std::string_view prefix; // in the text or in names_
        std::string_view uri;    // in uris_, or a constant
    };
    struct Open {
        std::string_view name; // raw, in the text or in names_
        std::string_view ns, local;
        std::size_t bindings; // bindings_ before the element's own declarations
    };
    struct RawAttribute {
        std::string_view name;  // in the text
        std::size_t colon;      // in the name, or npos
        std::string_view value; // in the text, or in `decoded` when it needed changes
        std::string decoded;
        bool isDecoded = false;
        std::string expanded; // the name handed out when it has a prefix
    };

    // Moves the window on over a source's text; false when it cannot (see the .cpp).
    bool refill();
    void keepNames();
    bool declaration();
    bool content();
    bool plainStartTag();
    bool startTag();
    bool endTag();
    bool text();
    bool reference(std::string& out);
    bool cdata();
    bool attributeValue(RawAttribute& att);
    // The namespace bound to this prefix ("" the default one), or null when none is.
    const std::string_view* lookup(std::string_view prefix) const;
    void rebound(); // the bindings changed
    void emit(const char* s, std::size_t length);
    bool lineEndOrCharacter(const char*& run);

    std::string_view text_;
    Source source_;
    std::size_t window_ = 0;
    std::string buffer_;                   // a source's window and what was read past it
    const char* dataEnd_ = nullptr;        // the end of what was read
    bool final_ = true;                    // the window reaches the text's end
    bool failed_ = false;                  // the source could not be read
    std::vector<char> names_, spareNames_; // the open elements' names and the prefixes kept across windows
    Handler& handler_;
    char separator_;
    const char* p_ = nullptr;
    const char* end_ = nullptr; // the window's end
    bool stopped_ = false;
    std::vector<Binding> bindings_;
    // Every namespace text declared in the run, kept in place to its end: a namespace handed out never
    // changes under the same address, so a handler may remember what it found for an address.
    std::vector<std::unique_ptr<std::string>> uris_;
    const std::string_view* default_ = nullptr; // the default namespace's binding, if any
    std::vector<Open> open_;
    // One start tag's attributes as read, and as handed out.
    std::vector<RawAttribute> atts_;
    std::vector<Attribute> handed_;
    std::string scratch_;
};
