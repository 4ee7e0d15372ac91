/*
 * libtrm: acoustic signatures of MP3 and Ogg Vorbis files.
 *
 * Mental model
 * ------------
 * A signature is a group key, not a hash of the file. Two files get the same
 * text when they carry the same recording: a copy with other tags or another
 * name, a re-encode at another bit rate, a copy a little louder or softer.
 * Files that are merely similar, or that are the same recording with audio
 * missing (a track cut shorter), get different texts, because the caller
 * deletes all but one file of a group.
 *
 * To make re-encodes land on the very same text, the library remembers a
 * compact acoustic fingerprint of the first file of every group it has
 * handed out, for as long as it stays loaded. A later file that sounds like
 * a group's first file receives that group's text; any other file opens a
 * new group with a new text. Consequently:
 *   - a text is meaningful only among the calls of one load of the library;
 *     after the library is unloaded and loaded again, texts start afresh;
 *   - the same files signed in the same order yield the same texts in every
 *     run; another order may pick other first members, and so other texts;
 *   - retained memory grows by about 0.7 KiB per new group and not at all
 *     for a file that joins an existing group.
 *
 * Threading: calls are meant to come one at a time from a single thread.
 * They are serialised internally, so concurrent calls are safe but gain
 * nothing. A call reads the file, decodes a few seconds of audio spread over
 * the track, and returns; its peak memory does not depend on the track's
 * length.
 *
 * Both entry points have the same form:
 *
 *   path       zero-terminated path of the file to sign, in the file system's
 *              encoding. Read only; the library keeps no reference to it. The
 *              file is opened and closed within the call.
 *              It may be as long as the system allows a path to be.
 *   signature  caller-owned buffer of at least 40 bytes. On success it
 *              receives a zero-terminated text of at most 39 printable ASCII
 *              characters (currently 32 lowercase hexadecimal digits). On
 *              failure it is left untouched, not even cleared. The library
 *              never writes more than 40 bytes and keeps no reference to it.
 *   reserved1  reserved, pass 0. Ignored.
 *   reserved2  reserved, pass "" (or NULL). Ignored; never dereferenced.
 *   reserved3  reserved, pass 0. Ignored.
 *
 *   Result: 0 on success. Any other value is a failure: the file is missing
 *   or unreadable, is not audio of the entry point's format (empty, a few
 *   bytes, random data, text, an image, a file of the other format), is
 *   shorter than half a second, or could not be decoded. No exception
 *   escapes; a failure says nothing more than "no signature for this file".
 *
 * MP3_generateTRM accepts MPEG audio Layer III streams (decoded with
 * libmpg123); OggVorbis_generateTRM accepts Ogg Vorbis streams (decoded with
 * libvorbisfile). Tags of any kind, encoder header frames and padding do not
 * take part in the signature. Both entry points share one set of groups, so
 * an MP3 and an Ogg file of the same recording may share a text.
 */
#ifndef TRM_TRM_H
#define TRM_TRM_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TRM_API __attribute__((visibility("default")))
#else
#define TRM_API
#endif

/* Size of the caller's signature buffer, terminator included. */
#define TRM_SIGNATURE_BUFFER_SIZE 40

TRM_API int MP3_generateTRM(const char *path, char *signature, int reserved1,
                            const char *reserved2, int reserved3);

TRM_API int OggVorbis_generateTRM(const char *path, char *signature,
                                  int reserved1, const char *reserved2,
                                  int reserved3);

#ifdef __cplusplus
}
#endif

#endif
