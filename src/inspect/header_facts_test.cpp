/*
 * Feeds readHeaderFacts a full header, whose picture name holds a comma, and then comments that
 * only resemble the two shapes.
 */
#include "inspect/header_facts.h"

#include <gtest/gtest.h>

namespace vemo::inspect {
namespace {

TEST(HeaderFacts, ReadsThePictureAndTheResolution) {
  const HeaderFacts facts = readHeaderFacts({"made by vemo 1.1.0", "picture top, layer.png, 709 x 472 pixels",
                                             "1200 dpi: a pixel is 0.02116667 mm", "options: none"});
  EXPECT_EQ(facts.picture, "top, layer.png");
  EXPECT_EQ(facts.width, 709u);
  EXPECT_EQ(facts.height, 472u);
  EXPECT_EQ(facts.dpi, 1200.0);
  // Comments of other shapes say nothing.
  const HeaderFacts none = readHeaderFacts({"pass 2 of 3", "picture board.png", "600 dpi", "x dpi: a pixel is 1 mm"});
  // board.png comes without a size, 600 dpi lacks the words that should follow, and x is not a
  // number.
  EXPECT_FALSE(none.picture);
  EXPECT_FALSE(none.dpi);
}

}  // namespace
}  // namespace vemo::inspect
