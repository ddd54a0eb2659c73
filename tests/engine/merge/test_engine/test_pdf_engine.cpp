// Small stand-ins of the PDF engine library for the binding's tests, built
// from this one source with defines:
//   TEST_VERSION   how many version probes answer true (3: none, 4..7)
//   TEST_UNICODE   the Unicode probe answers true
//   TEST_NO_ACTION WPPDF_Do is exported instead of WPPDF_Action
//   TEST_NO_FINALIZE  a required entry point is missing
//   TEST_RECORD    every call is written to a log the tests read
//                  (TestPdfLog), and tests choose the answers of actions
//                  (TestPdfAnswer)
// A document is a small record; actions answer 0, unknown ones -1.
#include "platform/pdfengine/wppdf.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {
// Answers the calls of the PDF binding with fixed numbers and makes no PDF. Initialize hands out
// an Env on the heap, the caller passes it to the later calls, and Finalize frees it. Both names
// for actions lead to DoAction. With TEST_RECORD the calls also append lines to one log, and
// answers set beforehand replace the fixed ones; log, answers and counters are shared by all
// environments, so a test should clear them before it starts.
struct Env {
    WPPDF_Callback callback;
    void* user;
};

#ifdef TEST_RECORD
std::string g_log;
// Keyed by action id; an id without an entry gets the built-in answer.
std::map<int32_t, int32_t> g_answers;
// One counter for images and outlines together; the first id given is 1.
int32_t g_nextId = 0;
int g_envs = 0;

// Keeps the log plain ASCII: any other UTF-16 unit becomes '?', so a surrogate pair gives two. A
// null pointer gives an empty text.
std::string Narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s)
        out += *s < 128 ? char(*s) : '?';
    return out;
}

void Log(const std::string& line) {
    g_log += line;
    g_log += '\n';
}

// Position and size are printed in any case, the optional parts only when set, so expected lines
// stay short. A missing record shows as " -".
std::string Cmd(const void* data) {
    const auto* c = static_cast<const PDFCommandRecord*>(data);
    if (!c) return " -";
    std::string s = " x=" + std::to_string(c->x) + " y=" + std::to_string(c->y) +
                    " w=" + std::to_string(c->w) + " h=" + std::to_string(c->h) +
                    " a=" + std::to_string(c->angle) + " r=" + std::to_string(c->yres);
    if (c->name[0]) s += " name=" + std::string(c->name);
    if (c->bookmark[0]) s += " bm=" + std::string(c->bookmark);
    if (c->relation)
        s += " rel=" + std::to_string(c->relation) + " ref=" + std::to_string(c->reference);
    if (c->captionkind == 2) s += " wcaption=" + Narrow(c->wcaption);
    return s;
}
#endif

// Without an environment the answer is -1 and nothing is logged.
int32_t DoAction(void* env, int32_t id, intptr_t value, void* data) {
    if (!env) return -1;
#ifdef TEST_RECORD
    std::string line = "A " + std::to_string(id);
    switch (id) {
    case WPPDF_ACT_DRAWPAGE: {
        // For this action the integer argument carries the address of the page stream, and data
        // holds the command record.
        const auto* ps = reinterpret_cast<const WPPDF_PageStream*>(value);
        line += " stream=" + std::to_string(ps ? ps->size : -1) + Cmd(data);
        break;
    }
    case WPPDF_ACT_STARTDOC:
        // Only the presence of data is logged, not the target itself.
        line += data ? " file" : " memory";
        break;
    case WPPDF_ACT_SAVE:
        line += data ? " file" : " -";
        break;
    case WPPDF_ACT_MEMORY:
        line += " " + std::to_string(value);
        break;
    case WPPDF_ACT_IMAGE: {
        auto* r = static_cast<PDFImageRecord*>(data);
        line += " x=" + std::to_string(r->x) + " y=" + std::to_string(r->y) +
                " w=" + std::to_string(r->w) + " h=" + std::to_string(r->h) +
                " kind=" + std::to_string(r->kind) + " len=" + std::to_string(r->datalen) +
                " handle=" + std::to_string(reinterpret_cast<intptr_t>(r->handle));
        // The id goes back through the record. A preset answer is used twice, as this id and as
        // the result further down; without one the id comes from the counter and the result is 0.
        r->id = g_answers.count(id) ? g_answers[id] : ++g_nextId;
        break;
    }
    case WPPDF_ACT_ANNOTATION: {
        const auto* r = static_cast<const PDFAnnotationRecord*>(data);
        line += " mode=" + std::to_string(r->mode) + " type=" + std::string(r->type) +
                " params=" + Narrow(r->params) + " popup=" + std::to_string(r->popup) +
                " count=" + std::to_string(r->count);
        // Points past the fourth follow the record.
        const int32_t* xy = reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(r) +
                                                             offsetof(PDFAnnotationRecord, points));
        for (int32_t i = 0; i < r->count; ++i)
            line += " " + std::to_string(xy[i]);
        break;
    }
    case WPPDF_ACT_ATTACHMENT:
    case WPPDF_ACT_EMBEDDATA: {
        const auto* r = static_cast<const PDFEmbedRecord*>(data);
        line += " name=" + Narrow(r->name) + " len=" + std::to_string(r->datalen);
        if (r->description) line += " desc=" + Narrow(r->description);
        if (r->type) line += " type=" + Narrow(r->type);
        if (r->moddate) line += " date=" + std::string(r->moddate);
        break;
    }
    case WPPDF_ACT_COMMAND:
        line += " " + std::to_string(value) + " " + Narrow(static_cast<const char16_t*>(data));
        break;
    case WPPDF_ACT_LINKAREA:
    case WPPDF_ACT_BOOKMARK:
    case WPPDF_ACT_OUTLINE:
    case WPPDF_ACT_STARTFORM:
    case WPPDF_ACT_USEFORM:
    case WPPDF_ACT_DRAWPAGEMEM:
        line += Cmd(data);
        break;
    default:
        break;
    }
    // Logged before the answer is chosen, so actions that end in -1 show up too.
    Log(line);
    // An outline returns its new id as the result itself, unlike an image.
    if (id == WPPDF_ACT_OUTLINE) return g_answers.count(id) ? g_answers[id] : ++g_nextId;
    // Works in two calls: without a buffer it returns the size, 9 for "%PDF-test" without its end
    // mark; with one it copies at most that many bytes. A value of 4 copies "%PDF" and returns 4.
    // Preset answers are not consulted here.
    if (id == WPPDF_ACT_MEMORY) {
        static const char kBytes[] = "%PDF-test";
        if (!data) return int32_t(sizeof kBytes - 1);
        for (intptr_t i = 0; i < value && i < intptr_t(sizeof kBytes - 1); ++i)
            static_cast<char*>(data)[i] = kBytes[i];
        return int32_t(value);
    }
    if (g_answers.count(id)) return g_answers[id];
    if (id == WPPDF_ACT_IMAGE) return 0;
    if (id >= WPPDF_ACT_STARTDOC && id <= WPPDF_ACT_ATTACHMENT) return 0;
#endif
    (void)value;
    (void)data;
    if (id >= WPPDF_ACT_STARTDOC && id <= WPPDF_ACT_CLOSE) return 0;
    return -1;
}
} // namespace

extern "C" {

#ifdef TEST_RECORD
// The calls since the last clear, one a line; clearing also forgets the
// chosen answers.
WPPDF_EXPORT const char* TestPdfLog(void) {
    // The pointer leads into the live log, so the text has to be copied before the next call that
    // logs or clears.
    return g_log.c_str();
}
WPPDF_EXPORT void TestPdfClear(void) {
    g_log.clear();
    g_answers.clear();
    // Ids start at 1 again, but the count of environments stays, since those may outlive a clear.
    g_nextId = 0;
}
// The answer an action gives from now on (4549: the image id).
WPPDF_EXPORT void TestPdfAnswer(int32_t id, int32_t result) {
    g_answers[id] = result;
}
// Environments made and not finalised.
WPPDF_EXPORT int32_t TestPdfEnvironments(void) {
    // Zero once each Initialize has been matched by a Finalize.
    return g_envs;
}
#endif

WPPDF_EXPORT void* WPPDF_Initialize(int32_t, int32_t, int32_t, int32_t, WPPDF_Callback callback,
                                    void* user) {
#ifdef TEST_RECORD
    ++g_envs;
    Log("Initialize");
#endif
    return new Env{callback, user};
}

#ifndef TEST_NO_FINALIZE
WPPDF_EXPORT void WPPDF_Finalize(void* env) {
#ifdef TEST_RECORD
    // A null environment is logged but not counted, and deleting null does nothing.
    if (env) --g_envs;
    Log("Finalize");
#endif
    delete static_cast<Env*>(env);
}
#endif

WPPDF_EXPORT int32_t WPPDF_SetIProp(void* env, int32_t id, int32_t value) {
    // A null environment marks a probe: the id is the question and value is ignored. Probes are
    // not logged.
    if (!env) {
        // Relies on the probe ids being consecutive. With TEST_VERSION 5 the probes for 4 and 5
        // answer 1, those for 6 and 7 answer 0; with 3 none does.
        if (id >= WPPDF_PROBE_VERSION4 && id <= WPPDF_PROBE_VERSION7)
            return id - WPPDF_PROBE_VERSION4 + 4 <= TEST_VERSION ? 1 : 0;
#ifdef TEST_UNICODE
        if (id == WPPDF_PROBE_UNICODE) return 1;
#endif
        return 0;
    }
#ifdef TEST_RECORD
    Log("I " + std::to_string(id) + " " + std::to_string(value));
#else
    (void)value;
#endif
    return 1;
}

WPPDF_EXPORT void WPPDF_SetSProp(void* env, int32_t id, const char* value) {
#ifdef TEST_RECORD
    // A null value is logged as an empty text, and a call without an environment leaves no line.
    if (env) Log("S " + std::to_string(id) + " " + (value ? value : ""));
#else
    (void)env;
    (void)id;
    (void)value;
#endif
}
WPPDF_EXPORT void WPPDF_SetSPropW(void* env, int32_t id, const char16_t* value) {
#ifdef TEST_RECORD
    if (env) Log("W " + std::to_string(id) + " " + Narrow(value));
#else
    (void)env;
    (void)id;
    (void)value;
#endif
}

#ifdef TEST_NO_ACTION
WPPDF_EXPORT int32_t WPPDF_Do(void* env, int32_t id, intptr_t value, void* data) {
    return DoAction(env, id, value, data);
}
#else
WPPDF_EXPORT int32_t WPPDF_Action(void* env, int32_t id, intptr_t value, void* data) {
    return DoAction(env, id, value, data);
}
#endif

WPPDF_EXPORT void WPPDF_InitializePage(void*, int32_t, const void* rec) {
#ifdef TEST_RECORD
    // Reads the record unchecked, so a recording build needs a real one here; the plain build
    // never touches it.
    const auto* r = static_cast<const TWPPDF_InitRec*>(rec);
    Log("Page " + std::to_string(r->pagew) + "x" + std::to_string(r->pageh) + " " +
        std::to_string(r->xres) + "x" + std::to_string(r->yres) +
        " rot=" + std::to_string(r->rotation));
#else
    (void)rec;
#endif
}
// Does nothing when called; it only has to be there as an exported name.
WPPDF_EXPORT void _WPPDF_VRBEXEC(void) {}
}
