// The source names under which the bitstream library logs. They are names that logs, and the hosts that read them,
// rely on, not paths of this tree: keep each as it stands when a file moves or is renamed. So are the function names
// that a log line gives as written rather than as `__func__` (`"EnqueNalUnit"`), and the texts of failed checks, which
// show the checked expression as it is written (`h->fscod(%u) != 0b11(%u)`).
#pragma once

namespace bitstream::log_sources {

// Tables, descriptors and packets.
inline constexpr char kRender[] = "bitstream_impl";
inline constexpr char kMpeg2sHeaders[] = "mpeg2s_headers";
inline constexpr char kMpeg2sSections[] = "mpeg2s_sections";
inline constexpr char kDsmccSections[] = "src\\mpeg2s\\mpeg2s_sections";  ///< The sections of table_id 0x3A to 0x3E.
inline constexpr char kMpeg2sDescriptors[] = "mpeg2s_descriptors";
inline constexpr char kSignallingSections[] = "src\\mpeg2s\\mpeg2s_sections";  ///< The splice and application tables.
inline constexpr char kSignallingDescriptors[] = "src\\mpeg2s\\mpeg2s_descriptors";  ///< Their descriptors.
inline constexpr char kMpeg2sTsPacket[] = "mpeg2s_ts_packet";
inline constexpr char kMpeg2sPesPacket[] = "mpeg2s_pes_packet";
inline constexpr char kMpeg2sPrivateData[] = "mpeg2s_private_data";
inline constexpr char kDsmccHeaders[] = "dsmcc_headers_impl";

// Codec headers and broadcast data.
inline constexpr char kAacHeaders[] = "src\\aac\\aac_headers_impl";
inline constexpr char kLatmHeaders[] = "src\\aac\\latm_headers";
inline constexpr char kAc3Headers[] = "src\\ac3\\ac3_headers_impl";
inline constexpr char kAes3Headers[] = "src\\aes3\\aes3_headers";
inline constexpr char kAncillaryHeaders[] = "src\\ancillary_data\\anc_headers";
inline constexpr char kAvcHeadersImpl[] = "src\\avc\\avc_headers_impl";
inline constexpr char kAvcHeaders[] = "src\\avc\\avc_headers";
inline constexpr char kAvcDecoderConfig[] = "src\\avc\\avc_decoder_config_impl";
inline constexpr char kAvcHrdVerifier[] = "src\\avc\\avc_hrd_verifier";
inline constexpr char kDvHeaders[] = "src\\dv\\dv_headers";
inline constexpr char kDvbSubtitleHeaders[] = "src\\dvb_subtitles\\dvb_sub_headers";
inline constexpr char kDvbSubtitleDecoder[] = "src\\dvb_subtitles\\dvb_sub_decoder";
inline constexpr char kT2miHeaders[] = "src\\dvb_t2mi\\dvb_t2mi_headers";
inline constexpr char kTeletextHeaders[] = "src\\dvb_teletext\\dvb_teletext_headers";
inline constexpr char kHevcHeadersImpl[] = "src\\hevc\\hevc_headers_impl";
inline constexpr char kHevcHeaders[] = "src\\hevc\\hevc_headers";
inline constexpr char kHevcDecoderConfig[] = "src\\hevc\\hevc_decoder_config_impl";
inline constexpr char kHevcSeiPayload[] = "src\\hevc\\hevc_sei_payload";
inline constexpr char kHevcDecoder[] = "src\\hevc\\hevc_decoder";
inline constexpr char kJpegxsHeaders[] = "src\\jpegxs\\jpegxs_headers";
inline constexpr char kMpeg1aHeaders[] = "src\\mpeg1a\\mpeg1a_headers_impl";
inline constexpr char kMpeg2vHeaders[] = "src\\mpeg2v\\mpeg2_headers_impl";
inline constexpr char kProresHeaders[] = "src\\prores\\prores_headers";

// Stream readers.
inline constexpr char kAvcStreamReader[] = "avc_stream_reader";
inline constexpr char kHevcStreamReader[] = "hevc_stream_reader";
inline constexpr char kMpeg2vStreamReader[] = "src\\mpeg2v\\mpeg2_stream_reader";
inline constexpr char kProresStreamReader[] = "src\\prores\\prores_stream_reader";
inline constexpr char kDvStreamReader[] = "src\\dv\\dv_stream_reader";

}  // namespace bitstream::log_sources
