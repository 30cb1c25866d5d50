// Packs the parts of an object carousel by hand, from the tables of TR 101 202.
#pragma once

#include <optional>
#include <string>

#include "support/transport.h"

namespace test {

// Lengths written around the result count the zero too, so "dir" has length 4.
inline Bytes WithZero(const std::string& text) { return Join({Ascii(text), {0}}); }

// The location takes 10 bytes and the binder 18, which makes a profile of 40 and a reference of
// 60. The type is "dir" whatever the reference points to.
inline Bytes Ior(uint16_t module, uint8_t key, uint16_t use = 0x16) {
  const Bytes location = BitPacker().Bits(32, 10).Bits(16, module).Raw(Hex("0100")).Sized(8, Bytes{key}).bytes();
  const Bytes binder = BitPacker().Raw(Hex("01 0000")).Bits(16, use).Raw(Hex("000A 0A 0001 80000002 03938700")).bytes();
  const Bytes profile =
      BitPacker().Raw(Hex("00 02 49534F50")).Sized(8, location).Raw(Hex("49534F40")).Sized(8, binder).bytes();
  return BitPacker().Sized(32, WithZero("dir")).Raw(Hex("00000001 49534F06")).Sized(32, profile).bytes();
}

// `contexts` must begin with its own count, so the default is a count of 0 and not an absent
// field.
inline Bytes BiopObject(const std::string& kind, uint8_t key, const Bytes& info, const Bytes& body,
                        const Bytes& contexts = {0}) {
  const Bytes rest =
      BitPacker().Sized(8, Bytes{key}).Sized(32, WithZero(kind)).Sized(16, info).Raw(contexts).Sized(32, body).bytes();
  return BitPacker().Raw(Ascii("BIOP")).Raw(Hex("01000000")).Sized(32, rest).bytes();
}

// The content's length is written in the info and again before the content. An empty file still
// takes 41 bytes, which the tests subtract to reach exact sizes.
inline Bytes FileObject(uint8_t key, const std::string& content) {
  return BiopObject("fil", key, BitPacker().Bits(64, content.size()).bytes(),
                    BitPacker().Sized(32, Ascii(content)).bytes());
}

// The leading 1 counts the parts of the name.
inline Bytes Binding(const std::string& name, const std::string& kind, uint16_t module, uint8_t key,
                     const Bytes& info = {}) {
  BitPacker binding;
  binding.Bits(8, 1).Sized(8, WithZero(name)).Sized(8, WithZero(kind)).Bits(8, kind == "dir" ? 2 : 1);
  return binding.Raw(Ior(module, key)).Sized(16, info).bytes();
}

inline Bytes DirectoryObject(const std::string& kind, uint8_t key, const std::vector<Bytes>& bindings) {
  return BiopObject(kind, key, {}, BitPacker().Bits(16, bindings.size()).Raw(Join(bindings)).bytes());
}

// The 16-bit length covers the adaptation as well as the body.
inline Bytes DownloadMessage(uint16_t id, const Bytes& body, const Bytes& adaptation = {}) {
  BitPacker message;
  message.Raw(Hex("11 03")).Bits(16, id).Raw(Hex("80000002 FF")).Bits(8, adaptation.size());
  return message.Sized(16, Join({adaptation, body})).bytes();
}

// The extension must equal the low 16 bits of the transaction id, which DownloadMessage sets to
// 0x80000002.
inline Bytes MessageSection(uint8_t table_id, const Bytes& message) {
  return LongSection({.table_id = table_id, .extension = 2}, message);
}

// Behind the reference come no taps, no service contexts and no user info.
inline Bytes DsiSection(const Bytes& ior) {
  const Bytes body = BitPacker().Raw(Bytes(20, 0xFF)).Bits(16, 0).Sized(16, Join({ior, Hex("00 00 0000")})).bytes();
  return MessageSection(0x3B, DownloadMessage(0x1006, body));
}

struct CarouselModule {
  uint16_t id;
  Bytes data;
  uint32_t original_size = 0;        ///< Not 0 if the data are compressed.
  std::optional<Bytes> module_info;  ///< In place of the one that the other fields imply.
};

// The block size stays at 0x0FE2 (4066) whatever size the blocks have. A module's size is that of
// its data as sent, so compressed. The 13 zero bytes of its info are three times and a count of no
// taps.
inline Bytes DiiSection(const std::vector<CarouselModule>& modules) {
  BitPacker body;
  body.Raw(Hex("0000000A 0FE2 00 00 00000000 00000000 0000")).Bits(16, modules.size());
  for (const CarouselModule& module : modules) {
    const Bytes compression = BitPacker().Raw(Hex("09 05 78")).Bits(32, module.original_size).bytes();
    const Bytes info = module.module_info.value_or(
        BitPacker().Raw(Bytes(13, 0)).Sized(8, module.original_size ? compression : Bytes()).bytes());
    body.Bits(16, module.id).Bits(32, module.data.size()).Bits(8, 1).Sized(8, info);
  }
  return MessageSection(0x3B, DownloadMessage(0x1002, body.Bits(16, 0).bytes()));
}

// The default version is the one that DiiSection lists.
inline Bytes DdbSection(uint16_t module, uint16_t number, ByteSpan data, uint8_t version = 1) {
  const Bytes body = BitPacker().Bits(16, module).Bits(8, version).Ones(8).Bits(16, number).Raw(data).bytes();
  return MessageSection(0x3C, DownloadMessage(0x1003, body));
}

}  // namespace test
