// The number text shown before a numbered paragraph: single list formats
// ("(3)"), outline patterns with level placeholders ("1.2.") and outline
// numbers of the higher levels put in front.
//
// Outline texts need, for every level above the paragraph's, the nearest
// earlier numbered paragraph of the same outline at that level. Walking back
// paragraph by paragraph makes numbering a long list below one heading
// quadratic, so each paragraph remembers its outline parent (the nearest
// earlier paragraph of its outline at a higher level). A walk that meets a
// deeper paragraph of the outline jumps to that paragraph's parent: nothing
// in between can be shallower. The remembered parent is used only while the
// tree links and every attribute set are unchanged since it was found.
#include "engine/model/number_levels.h"
#include "engine/model/number_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <algorithm>

namespace verbora {

namespace {

// The outline of paragraphs numbered by their paragraph styles.
constexpr int32_t kStyleOutlineKey = -2;

struct NumberInfo {
    bool numbered = false;
    int32_t key = 0; // outline group, kStyleOutlineKey, or 0 for a single style
    int32_t level = 0;
};

int32_t ModeOf(TWPRTFStyleElement* e, int32_t defaultMode) {
    TWPTextStyle* ts = e ? e->TextStyle() : nullptr;
    return ts ? ts->AGetDef(WPAT_NumberMode, defaultMode) : defaultMode;
}

} // namespace

struct TWPOutlineWalk {
    static NumberInfo Info(TParagraph* q) {
        NumberInfo r;
        int32_t level = 0;
        bool skip = false;
        TWPRTFStyleElement* e = nullptr;
        TWPTextStyle* style = q->GetNumberStyleEx(level, skip, e);
        if (!style || skip) return r;
        r.numbered = true;
        if (!e) {
            r.key = kStyleOutlineKey;
            r.level = level;
        } else if (e->Group() > 0) {
            r.key = e->Group();
            r.level = e->LevelInGroup() > 0 ? e->LevelInGroup() : 1;
        } else {
            r.level = level;
        }
        return r;
    }

    static bool Cached(const TParagraph* q, int32_t key, int32_t level, TParagraph*& parent) {
        const TParagraph::TRare* r = q->RareOrNull();
        if (!r || r->OutlineTreeGen != TParagraph::TreeGeneration() ||
            r->OutlineAttrGen != WPAttrGeneration() || r->OutlineKey != key ||
            r->OutlineLevel != level)
            return false;
        parent = r->OutlineParent;
        return true;
    }

    // The nearest paragraph before `from` (walking prev) that is numbered in
    // the outline `key` at a level of 1 to maxLevel.
    static TParagraph* FindAncestor(TParagraph* from, int32_t key, int32_t maxLevel) {
        if (maxLevel < 1) return nullptr;
        TParagraph* cur = from->prev();
        while (cur) {
            const NumberInfo i = Info(cur);
            if (i.numbered && i.key == key && i.level >= 1) {
                if (i.level <= maxLevel) return cur;
                TParagraph* parent = nullptr;
                if (Cached(cur, key, i.level, parent)) {
                    cur = parent;
                    continue;
                }
            }
            cur = cur->prev();
        }
        return nullptr;
    }

    // The nearest earlier paragraph of the outline at a higher level than
    // `level`, remembered on q.
    static TParagraph* Parent(TParagraph* q, int32_t key, int32_t level) {
        TParagraph* parent = nullptr;
        if (Cached(q, key, level, parent)) return parent;
        parent = FindAncestor(q, key, level - 1);
        TParagraph::TRare& r = q->Rare();
        r.OutlineTreeGen = TParagraph::TreeGeneration();
        r.OutlineAttrGen = WPAttrGeneration();
        r.OutlineKey = key;
        r.OutlineLevel = level;
        r.OutlineParent = parent;
        return parent;
    }
};

QString TParagraph::GetNumberText(TWPTextStyle*& NumberStyle, bool IgnoreUsePrev) {
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* element = nullptr;
    NumberStyle = GetNumberStyleEx(level, skip, element);
    if (skip || !NumberStyle) return QString();
    TWPTextStyle* ns = NumberStyle;
    TWPRTFNumberStyleCollection* numbers = FRTFProps ? FRTFProps->NumberStyles() : nullptr;
    const int32_t group = element ? element->Group() : 0;
    const int32_t ownMode = ns->AGetDef(WPAT_NumberMode, AGetDef(WPAT_NumberMode, 0));

    QString result;
    QString pattern;
    if (ns->AHasAttrib(WPAT_NumberTEXT)) ns->AGetStringProp(WPAT_NumberTEXT, pattern);
    if (!pattern.isEmpty()) {
        QString levelText[kMaxNumberLevel + 1];
        bool present[kMaxNumberLevel + 1] = {};
        if (element && group > 0 && numbers) {
            if (level == 0) {
                ASet(WPAT_NumberLevel, 1);
                level = 1;
            }
            numbers->InitGroupArray(group);
            for (int l = 1; l <= kMaxNumberLevel; ++l)
                if (TWPRTFStyleElement* e = numbers->GetGroupItem(l)) {
                    present[l] = true;
                    levelText[l] = NumberToText(1, ModeOf(e, 1));
                }
            const int32_t own = std::clamp<int32_t>(element->LevelInGroup(), 1, kMaxNumberLevel);
            levelText[own] = NumberToText(Number(), ModeOf(element, 1));
            TParagraph* q = this;
            int32_t qLevel = own;
            for (int steps = 0; steps < kMaxNumberLevel && qLevel > 1; ++steps) {
                q = TWPOutlineWalk::Parent(q, group, qLevel);
                if (!q) break;
                const NumberInfo i = TWPOutlineWalk::Info(q);
                if (i.level < 1 || i.level >= qLevel) break;
                TWPRTFStyleElement* levelStyle = numbers->GetGroupItem(i.level);
                levelText[i.level] = NumberToText(q->Number(), ModeOf(levelStyle, 1));
                qLevel = i.level;
            }
        }
        bool filled = false;
        for (QChar ch : pattern) {
            if (ch.unicode() > 8) {
                result += ch;
                continue;
            }
            const int l = ch.unicode() + 1;
            if (present[l]) {
                result += levelText[l];
                filled = true;
            }
        }
        if (!filled) result.prepend(NumberToText(Number(), ownMode));
    } else {
        QString before, after;
        ns->AGetStringProp(WPAT_NumberTEXTB, before);
        ns->AGetStringProp(WPAT_NumberTEXTA, after);
        result = before + NumberToText(Number(), ownMode) + after;
    }

    if (IgnoreUsePrev) return result;
    int32_t key = 0;
    int32_t startLevel = 0;
    if (!element) {
        key = kStyleOutlineKey;
        startLevel = level;
    } else if (group > 0 && (ns->AGetDef(WPAT_NumberFLAGS, 0) & kNumberFlagUsePrev) != 0) {
        key = group;
        startLevel = element->LevelInGroup() > 0 ? element->LevelInGroup() : 1;
    }
    if (key == 0 || startLevel <= 1) return result;
    TParagraph* q = this;
    int32_t qLevel = startLevel;
    for (int steps = 0; steps <= kMaxNumberLevel && qLevel > 1; ++steps) {
        q = TWPOutlineWalk::Parent(q, key, qLevel);
        if (!q) break;
        const NumberInfo i = TWPOutlineWalk::Info(q);
        if (i.level < 1 || i.level >= qLevel) break;
        TWPTextStyle* dummy = nullptr;
        result.prepend(q->GetNumberText(dummy, true));
        qLevel = i.level;
    }
    return result;
}

} // namespace verbora
