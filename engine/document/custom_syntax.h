#pragma once
// TWPAbstractCustomSyntax: a syntax-highlighting plug-in. The engine calls
// PreProcess and PostProcess around formatting a block; the formatter calls
// the per-paragraph and per-character steps and lets the plug-in change the
// attribute word of each character.
#include <cstdint>

namespace verbora {

class TWPRTFEngineBasis;
class TWPRTFDataBlock;
class TParagraph;

class TWPAbstractCustomSyntax {
public:
    virtual ~TWPAbstractCustomSyntax() = default;

    virtual void Init(TWPRTFEngineBasis* Engine) = 0;
    virtual void PreProcess(TWPRTFDataBlock* RTFData) = 0;
    virtual void PostProcess(TWPRTFDataBlock* RTFData) = 0;
    virtual void StartPar(TParagraph* Par) = 0;
    virtual void NextChar(TParagraph* Par, int32_t CPos) = 0;
    virtual void EndPar(TParagraph* Par) = 0;
    // The attribute word to use for a character whose word is Attr.
    virtual uint32_t CalcAttr(uint32_t Attr, TParagraph* Par) = 0;
    // Typing: called before and after the engine takes a typed text, and
    // after a deletion in Par (nullptr from a reformat of everything); a
    // true answer asks for the paragraph to be measured again.
    virtual void BeforeInput(TWPRTFEngineBasis* Engine) { (void)Engine; }
    virtual void AfterInput(TWPRTFEngineBasis* Engine) { (void)Engine; }
    virtual bool Reformat(TWPRTFEngineBasis* Engine, TParagraph* Par) {
        (void)Engine, (void)Par;
        return false;
    }

    bool _NeedFullReformat = false;
    bool _NeedCalcAttr = false;
};

} // namespace verbora
