#include <gtest/gtest.h>

#include "bitstream/common/render.h"
#include "bitstream/dvb_t2mi/individual_addressing.h"
#include "bitstream/support/wire_check.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;

TEST(IndividualAddressing, ReadsTheEntriesThatItsLengthCovers) {
  // From the corpus: three transmitters, each with a time offset. Its lengths add up only with an 8-bit
  // individual_addressing_length and a function_length that counts the tag and length bytes.
  ExpectWire<IndividualAddressing>("00 15 000B04 0004FF9C 000C04 00040000 000D04 0004FFCE",
                                   "individual_addressing_length=21 individual_addressing_data.#=3 "
                                   "individual_addressing_data.0.tx_identifier=11 "
                                   "individual_addressing_data.0.function_loop_length=4 "
                                   "individual_addressing_data.0.function.#=1 "
                                   "individual_addressing_data.0.function.0.function_tag=0 "
                                   "individual_addressing_data.0.function.0.function_length=4 "
                                   "individual_addressing_data.0.function.0.time_offset=0xFF9C "
                                   "individual_addressing_data.2.tx_identifier=13 "
                                   "individual_addressing_data.2.function.0.time_offset=0xFFCE");
  // Bytes behind the entries are not part of them.
  const IndividualAddressing padded = ReadAs<IndividualAddressing>("00 07 000B04 0004FF9C 5A5A");
  EXPECT_EQ(padded.individual_addressing_data.size(), 1U);
  ExpectRefused<IndividualAddressing>("01 00", "reserved(1) == 0(0)");
  ExpectRefused<IndividualAddressing>("00 08 000B04 0004FF9C", "", kNotEnoughData);
}

TEST(IndividualAddressing, EachFunctionHasItsClass) {
  const std::pair<const char*, const char*> cases[] = {
      {"0001 04 00 04 FF9C", "time_offset=0xFF9C"},
      {"0001 05 01 05 123456", "frequency_offset=0x123456"},
      {"0001 04 02 04 0A0B", "tx_power=0xA0B"},
      {"0001 05 03 05 010203", "private_data=[1,2,3]"},
      {"0001 02 03 02", "private_data=[]"},
      {"0001 05 04 05 ABCD80", "cell_id=0xABCD wait_for_enable_flag=1"},
      {"0001 04 05 04 0010", "enabled_function_tag=[0,0x10]"},
      {"0001 03 06 03 0F", "ch_bandwidth=7 wait_for_enable_flag=1"},
      {"0001 04 10 04 9B4E", "ACE_gain=19 ACE_maximal_extension=3 ACE_clipping_threshold=0x27"},
      {"0001 03 11 03 80", "MISO_group=1"},
  };
  for (const auto& [wire, fields] : cases) {
    std::string prefixed;
    for (const std::string& word : Split(fields, ' ')) prefixed += " function.0." + word;
    ExpectWire<IndividualAdressingData>(wire, "tx_identifier=1 function.#=1" + prefixed);
  }
}

TEST(IndividualAddressing, StepsOverWhatItDoesNotKnow) {
  // A record without a class, and a time offset longer than its field: both are stepped over by their length, and
  // neither survives a rewrite.
  ExpectWire<IndividualAdressingData>("0001 0D 00051234EE 07037F 110380 0302",
                                      "function.#=3 function.0.time_offset=0x1234 function.1.MISO_group=1 "
                                      "function.2.function_tag=3 function.2.private_data=[]",
                                      {.rewritten = Wire("0001 09 00041234 110380 0302")});
  // The loop ends where its length says, not at the end of the data.
  const Bytes two = Hex("0001 04 00041234 00041234");
  BitstreamContext context = ReadContext(two);
  IndividualAdressingData entry;
  ASSERT_EQ(entry.Read(context), kOk);
  EXPECT_EQ(entry.function.size(), 1U);
  EXPECT_EQ(BytesLeft(context), 4U);
}

TEST(IndividualAddressing, RefusesBrokenRecords) {
  ExpectRefused<IndividualAdressingData>("0001 03 00 01 FF", "function_length(1) >= 2(2)");
  ExpectRefused<IndividualAdressingData>("0001 03 07 00 FF", "function_length(0) >= 2(2)");
  ExpectRefused<IndividualAdressingData>("0001 05 04 05 ABCD81", "reserved(1) == 0(0)");
  ExpectRefused<IndividualAdressingData>("0001 04 00 03 FF9C", "function_length(3) >= N(4)");
  // A record that runs past its loop.
  ExpectRefused<IndividualAdressingData>("0001 04 00 05 FF9C00", "", kNotEnoughData);
  ExpectRefused<IndividualAdressingData>("0001 04 07 05 FF9C00", "", kNotEnoughData);
}

TEST(IndividualAddressing, JsonMakesEachFunctionByItsTag) {
  IndividualAdressingData entry;
  ASSERT_EQ(from_string(entry, R"({"tx_identifier": 9, "function": [
      {"function_tag": 2, "tx_power": 300}, {"function_tag": 9, "x": 1}, {"function_tag": 3, "private_data": [7]},
      {"tx_power": 1}]})"),
            kOk);
  ASSERT_EQ(entry.function.size(), 2U);
  EXPECT_EQ(ToHex(Written(entry)), ToHex(Hex("0009 07 0204012C 030307")));
}

}  // namespace
}  // namespace test
