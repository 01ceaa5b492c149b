// What tileview --jobs drew of a run, against the sources it drew beside it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_builder.h"
#include "run_tool.h"

namespace tileconv::test {

// Each record's picture on the page in `pages` (NAME.png, drawn from what
// the run wrote) is its source's region (NAME-source.png), index for index.
inline void expect_pages_draw_their_sources(const TempDir& dir, const std::vector<std::string>& names,
                                            const std::string& pages = "pages") {
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dir.exists(pages + "/" + name + ".png")) << to_string(dir.read(pages + "/index.html"));
    const DecodedPng drawn = decode_png(dir.read(pages + "/" + name + ".png"));
    const DecodedPng source = decode_png(dir.read(pages + "/" + name + "-source.png"));
    EXPECT_GT(drawn.width, 0u);
    EXPECT_EQ(drawn.width, source.width);
    EXPECT_EQ(drawn.height, source.height);
    EXPECT_EQ(drawn.indices, source.indices);
  }
}

// The same where the drawing is in a machine's colours: each pixel of the
// drawing against the source beside it on the page, in the top `bits` of
// each channel, which the machine's colour words keep.
inline void expect_drawn_in_kept_bits(const TempDir& dir, const std::string& name, int bits,
                                      const std::string& pages = "pages") {
  ASSERT_TRUE(dir.exists(pages + "/" + name + ".png")) << to_string(dir.read(pages + "/index.html"));
  const DecodedPng drawn = decode_png(dir.read(pages + "/" + name + ".png"));
  const DecodedPng source = decode_png(dir.read(pages + "/" + name + "-source.png"));
  ASSERT_EQ(drawn.width, source.width);
  ASSERT_EQ(drawn.height, source.height);
  const auto kept = [bits](const Colour& c) {
    return std::vector<int>{c[2] >> (8 - bits), c[1] >> (8 - bits), c[0] >> (8 - bits)};  // red, green, blue
  };
  for (std::size_t i = 0; i < drawn.indices.size(); ++i) {
    const Colour& a = drawn.palette.at(drawn.indices[i]);
    const Colour& b = source.palette.at(source.indices[i]);
    ASSERT_EQ(kept(a), kept(b)) << "pixel " << i % drawn.width << ", " << i / drawn.width;
  }
}

}  // namespace tileconv::test
