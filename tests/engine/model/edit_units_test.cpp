#include "engine/model/edit_units.h"

#include <gtest/gtest.h>

using namespace verbora;

// Nothing in the model sets the dialogs' unit, so a fresh program still holds
// its initial value; a setter that does not stick fails the round trip.
TEST(EditUnitsTest, DialogUnitStartsInCentimetresAndKeepsWhatIsSet) {
    EXPECT_EQ(DefaultDialogUnit(), euCm);
    for (TWPEditUnit unit : {euTwips, euInch, euPt, euPercent, euMultiple, euStandard, euCm}) {
        SetDefaultDialogUnit(unit);
        EXPECT_EQ(DefaultDialogUnit(), unit);
    }
}
