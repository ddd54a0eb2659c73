/*
 * Installs the CSS hooks and the RTF tag list, then registers the RTF, native, text and HTML
 * classes with the global environment; shutdown undoes this. One counter pairs the calls, so
 * nested starts do no work twice.
 */
#include "engine/formats/formats_startup.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/formats/css_parser.h"
#include "engine/formats/html_reader.h"
#include "engine/formats/html_writer.h"
#include "engine/formats/native_reader.h"
#include "engine/formats/native_writer.h"
#include "engine/formats/plain_text.h"
#include "engine/formats/rtf_control_words.h"
#include "engine/formats/rtf_reader.h"
#include "engine/formats/rtf_writer.h"

namespace verbora {

namespace {
// Starts not yet matched by a shutdown; it cannot drop below zero, because shutdown tests it
// before decrementing.
int g_startCount = 0;
} // namespace

void VerboraFormatsStartup() {
    if (g_startCount++ > 0) return;
    CSSUnitStartup();
    BuildRTFTagList();
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    // With no environment the hooks and tag list stay installed and the start still counts.
    if (!env) return;
    env->RegisterReader({TWPRTFReader::Class()});
    env->RegisterReader({TVERBORAReader::Class()});
    env->RegisterWriter({TVERBORAWriter::Class()});
    env->RegisterReader({TWPTextReader::Class()});
    env->RegisterWriter({TWPTextWriter::Class()});
    env->RegisterReader({TWPUNITextReader::Class()});
    env->RegisterWriter({TWPUNITextWriter::Class()});
    env->RegisterWriter({TWPRTFWriter::Class()});
    env->RegisterReader({TWPHTMLReader::Class()});
    env->RegisterWriter({TWPHTMLWriter::Class()});
}

void VerboraFormatsShutdown() {
    // After two starts, the first shutdown takes the count from 2 to 1 and returns; the second
    // reaches 0 and goes on.
    if (g_startCount <= 0 || --g_startCount > 0) return;
    CSSUnitShutdown();
    FreeRTFTagList();
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    // Hooks and tag list are already released here, so they go even without an environment.
    if (!env) return;
    env->UnRegisterReader({TWPRTFReader::Class()});
    env->UnRegisterReader({TVERBORAReader::Class(), TWPTextReader::Class(),
                           TWPUNITextReader::Class(), TWPHTMLReader::Class()});
    env->UnRegisterWriter(
        {TVERBORAWriter::Class(), TWPTextWriter::Class(), TWPUNITextWriter::Class()});
    env->UnRegisterWriter({TWPRTFWriter::Class()});
    env->UnRegisterWriter({TWPHTMLWriter::Class()});
}

} // namespace verbora
