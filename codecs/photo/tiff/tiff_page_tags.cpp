/*
 * Answers from a fixed list whether a tag number belongs to the page itself, such as 256 (width)
 * or 273 (strip offsets); others, such as 270 (description) and 274 (orientation), give false.
 */
#include <algorithm>
#include <iterator>

#include "codecs/photo/tiff/tiff_tags.h"

bool IsTiffPageTag(Word Tag) {
  static constexpr Word kTags[] = {254,   255,   256,   257,   258,   259,   262,   263,   264,   265,   266,
                                   269,   273,   277,   278,   279,   280,   281,   284,   285,   286,   287,
                                   290,   291,   292,   293,   297,   301,   317,   320,   321,   322,   323,
                                   324,   325,   326,   327,   328,   330,   332,   333,   334,   336,   338,
                                   339,   340,   341,   342,   347,   512,   513,   514,   515,   517,   518,
                                   519,   520,   521,   530,   32932, 32995, 32996, 32997, 32998, 34675};
  // The search is linear, so a new tag may stand anywhere in the list.
  return std::find(std::begin(kTags), std::end(kTags), Tag) != std::end(kTags);
}
