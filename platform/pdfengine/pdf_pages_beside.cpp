// The calls of a page carried out on the page thread (WPPDF_IPROP_PAGETHREAD),
// and every other call after the page thread is done.
#include "platform/pdfengine/pdf_document.h"

#include <new>
#include <utility>

namespace kesto::pdfengine {

namespace {

// Calls of pages that may wait for the page thread: about four pages (a
// page is its description, its start, its page stream and its end), some
// 200 KB of page streams. Fewer would leave the thread idle when the
// painting of a page takes longer than usual, and hold up the painting
// whenever the machine's other work holds up the thread for a moment;
// more would only hold more page streams in memory.
constexpr size_t kCallsAhead = 16;

} // namespace

void Document::setPageThread(bool on) {
    if (on == bool(FPageThread)) return;
    if (on) {
        FPageThread = std::make_unique<PageThread>(kCallsAhead);
        FFrontPageOpen = FPageOpen;
        return;
    }
    settlePages();
    FPageThread.reset();
}

void Document::beside(std::function<void()> work) {
    FPageThread->push([this, work = std::move(work)] {
        // As the entry points do with what a call raises.
        try {
            work();
        } catch (const std::bad_alloc&) {
            report(WPPDF_ERR_WRITE, "Out of memory");
        }
    });
}

void Document::settlePages() {
    if (!FPageThread) return;
    FPageThread->drain();
    deliverReports();
}

void Document::deliverReports() {
    std::vector<std::pair<int32_t, std::u16string>> reports;
    {
        const std::lock_guard<std::mutex> lock(FLaterMutex);
        reports.swap(FLaterReports);
    }
    if (!FCallback) return;
    for (auto& [number, text] : reports)
        FCallback(FUser, WPPDF_CB_ERROR, number, text.data());
}

int32_t Document::action(int32_t id, intptr_t value, void* data) {
    if (!FPageThread) return actionNow(id, value, data);
    deliverReports();
    if (const std::optional<int32_t> taken = actionBeside(id, value, data)) return *taken;
    settlePages();
    struct FrontFollows {
        Document& doc;
        ~FrontFollows() { doc.FFrontPageOpen = doc.FPageOpen; }
    } follows{*this};
    return actionNow(id, value, data);
}

std::optional<int32_t> Document::actionBeside(int32_t id, intptr_t value, void* data) {
    // The state read here (whether the document is open, a form) changes
    // only in calls carried out at once, never on the page thread.
    switch (id) {
    case WPPDF_ACT_STARTPAGE:
        // Out of order, or the page before still open: at once, with the
        // report and the result it has then.
        if (!FOpen || FEnded || FFrontPageOpen) return std::nullopt;
        if (FCallback) FCallback(FUser, WPPDF_CB_ERROR, WPPDF_MSG_STARTPAGE, nullptr);
        FFrontPageOpen = true;
        beside([this] { startPage(false); });
        return 0;
    case WPPDF_ACT_DRAWPAGE: {
        // A page stream drawn into a form comes with the form's calls.
        const auto* stream = reinterpret_cast<const WPPDF_PageStream*>(value);
        if (!FFrontPageOpen || FForm || !stream || stream->size < 0) return std::nullopt;
        // The caller's bytes are its own again when the call returns.
        std::string bytes = FPageThread->buffer();
        if (stream->size > 0)
            bytes.assign(static_cast<const char*>(stream->data), size_t(stream->size));
        const auto* given = static_cast<const PDFCommandRecord*>(data);
        PDFCommandRecord cmd{};
        if (given) cmd = *given;
        beside([this, bytes = std::move(bytes), cmd, placed = given != nullptr]() mutable {
            drawPageStream(bytes.data(), bytes.size(), placed ? &cmd : nullptr);
            FPageThread->recycle(std::move(bytes));
        });
        return 0;
    }
    case WPPDF_ACT_ENDPAGE:
        if (!FFrontPageOpen) return std::nullopt;
        FFrontPageOpen = false;
        beside([this] { endPage(); });
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace kesto::pdfengine
