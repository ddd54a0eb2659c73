#include "engine/model/attr_hash.h"

#include <gtest/gtest.h>

using namespace verbora;

TEST(AttrValuesHash, RotatesThenXorsEachByte) {
    const uint8_t two[] = {1, 0};
    EXPECT_EQ(AttrValuesHash(two, 2), 0x0020);
    const uint8_t one[] = {0xAB};
    EXPECT_EQ(AttrValuesHash(one, 1), 0x00AB);
    // After 16 bits the rotation wraps: 1 rotated four times by 5 lands on bit 4.
    const uint8_t five[] = {1, 0, 0, 0, 0};
    EXPECT_EQ(AttrValuesHash(five, 5), 0x0010);
}
