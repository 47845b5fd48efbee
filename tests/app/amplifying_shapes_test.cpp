// The converter's budgets against every shape of input that multiplies work
// or output (tests/support/amplifying_shapes.h), each at three sizes a
// factor of ten apart: each converts or is refused with its one-line error,
// what is written stays within the road's bound, and the work the reader
// charges grows no faster than the input. Time and memory of the same files
// are measured by bench/amplifying_shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/kestrin.h"
#include "foundation/exceptions.h"
#include "tests/support/amplifying_shapes.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/writer_vector_drawable.h"

namespace kestrin {
namespace {

using namespace ovr;

constexpr size_t kSizes[] = {2'000, 20'000, 200'000};

struct TRoad {
  std::string Error;  // "Class: message", as the program prints it; empty: converted
  size_t OutputBytes = 0;
  int64_t Commands = 0, DataBytes = 0, LeastText = 0, ReReadBytes = 0;
};

// ConvertText's road, with the reader's counters kept.
TRoad Convert(const std::string& svg) {
  TRoad road;
  const size_t bound = OutputLimit(svg.size());
  try {
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    reader->SetOutputLimit(bound);
    try {
      reader->LoadFromMemory(svg);
    } catch (...) {
      road.Commands = reader->CommandsCharged();
      road.DataBytes = reader->DataBytesCharged();
      road.LeastText = reader->OutputBytesCharged();
      road.ReReadBytes = reader->ReReadBytesCharged();
      throw;
    }
    road.Commands = reader->CommandsCharged();
    road.DataBytes = reader->DataBytesCharged();
    road.LeastText = reader->OutputBytesCharged();
    road.ReReadBytes = reader->ReReadBytesCharged();
    road.OutputBytes = Make<TsvgExportVectorDrawable>(*document, bound)->SaveToString().size();
  } catch (const Exception& e) {
    road.Error = std::string(e.ClassName()) + ": " + e.Message();
  }
  return road;
}

constexpr const char* kConverts = "";
constexpr const char* kCommands =
    "Exception: The drawing needs more than 500000 commands, the limit of one SVG file";
constexpr const char* kOutput =
    "Exception: The VectorDrawable would be larger than 33554432 bytes, the limit for this SVG "
    "file";
// Its bound grows with the input: the message's start.
constexpr const char* kReRead = "Exception: The uses read more than ";
constexpr const char* kDefaults =
    "EDOMParseError: XML parse error at line 1: Default attributes exceed what the document may "
    "hold";

TEST(AmplifyingShapes, ConvertOrAreRefusedWithinTheBoundsAndChargeLinearWork) {
  const struct {
    const char* shape;
    const char* outcomes[3];  // at each of kSizes
  } cases[] = {
      {"use_x_transforms", {kCommands, kCommands, kCommands}},
      {"use_x_stops", {kOutput, kOutput, kOutput}},
      {"stops_x_shapes", {kConverts, kConverts, kOutput}},
      {"href_fan_out", {kConverts, kConverts, kConverts}},
      {"href_chain", {kConverts, kConverts, kConverts}},
      {"circular_in_depth", {kConverts, kConverts, kCommands}},
      {"circular_in_breadth", {kConverts, kConverts, kConverts}},
      {"long_selector_list", {kConverts, kConverts, kConverts}},
      {"long_attribute", {kConverts, kConverts, kConverts}},
      {"path_data", {kConverts, kConverts, kConverts}},
      {"comment", {kConverts, kConverts, kConverts}},
      {"dtd_defaults", {kConverts, kDefaults, kDefaults}},
      {"entity_class_list", {kConverts, kConverts, kConverts}},
      {"entity_transform_list", {kCommands, kCommands, kCommands}},
      {"entity_path_data", {kConverts, kConverts, kConverts}},
      {"entity_points", {kConverts, kConverts, kConverts}},
      {"entity_style", {kConverts, kConverts, kConverts}},
      {"entity_transform_operands", {kConverts, kConverts, kConverts}},
      {"entity_rgb_channels", {kConverts, kConverts, kConverts}},
      {"prefixed_elements", {kConverts, kConverts, kConverts}},
      {"prefixed_attributes", {kConverts, kConverts, kConverts}},
      {"long_id_through_group", {kConverts, kConverts, kConverts}},
      {"long_id_through_class", {kConverts, kConverts, kConverts}},
      {"long_missing_id_through_class", {kConverts, kConverts, kConverts}},
      {"long_class_name", {kConverts, kConverts, kConverts}},
      {"class_named_many_times", {kConverts, kConverts, kConverts}},
      {"reread_later", {kConverts, kConverts, kReRead}},
      {"reread_under_color", {kConverts, kConverts, kReRead}},
      {"reread_onto_boxes", {kConverts, kConverts, kReRead}},
      {"reread_class_list", {kConverts, kReRead, kReRead}},
      {"reread_style", {kConverts, kReRead, kReRead}},
      {"reread_descs", {kConverts, kReRead, kReRead}},
      {"reread_bad_value", {kConverts, kReRead, kReRead}},
      {"reread_long_reference", {kConverts, kReRead, kReRead}},
      {"nested_ids_used_in_symbol", {kConverts, kConverts, kConverts}},
      {"nested_ids_used_in_defs", {kConverts, kConverts, kConverts}},
  };
  ASSERT_EQ(std::size(cases), test::AmplifyingShapes().size());
  for (size_t s = 0; s < std::size(cases); ++s) {
    const auto& shape = test::AmplifyingShapes()[s];
    ASSERT_STREQ(shape.Name, cases[s].shape);
    TRoad previous;
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      const std::string svg = shape.Make(kSizes[i]);
      const std::string at = std::string(shape.Name) + " at " + std::to_string(svg.size());
      const TRoad road = Convert(svg);
      if (cases[s].outcomes[i] == kReRead) {
        EXPECT_TRUE(road.Error.starts_with(kReRead)) << at << ": " << road.Error;
      } else {
        EXPECT_EQ(road.Error, cases[s].outcomes[i]) << at;
      }
      EXPECT_LE(road.OutputBytes, OutputLimit(svg.size())) << at;
      // The least text counted is never more than what is written.
      if (road.Error.empty()) {
        EXPECT_LE(road.LeastText, static_cast<int64_t>(road.OutputBytes)) << at;
      }
      // Ten times the input charges at most ten times the work, beyond the
      // least budgets that every small file has.
      if (i > 0) {
        EXPECT_LE(road.Commands, 10 * previous.Commands + TovVectorReaderSVG::kLeastCommands) << at;
        EXPECT_LE(road.DataBytes, 10 * previous.DataBytes + TovVectorReaderSVG::kBaseDataBytes)
            << at;
        EXPECT_LE(road.LeastText, 10 * previous.LeastText + static_cast<int64_t>(OutputLimit(0)))
            << at;
        EXPECT_LE(road.ReReadBytes,
                  10 * previous.ReReadBytes + TovVectorReaderSVG::kBaseReReadBytes)
            << at;
      }
      previous = road;
    }
  }
}

}  // namespace
}  // namespace kestrin
