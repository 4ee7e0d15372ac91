/*
 * libtrm: acoustic signatures of MP3 and Ogg Vorbis files.
 *
 * Mental model
 * ------------
 * A signature is a group key, not a hash of the file. Two files get the same
 * text when they carry the same recording: a copy with other tags or another
 * name, a re-encode at another bit rate or sample rate, a copy louder or
 * softer, a copy with more or less silence before or after the audio, or one
 * that lacks up to about a second of audio at either end. Files that are
 * merely similar get different texts, because the caller deletes all but one
 * file of a group: another edit or mix of a recording, the same recording at
 * another speed, a track cut shorter. Files without audible audio (nothing
 * above about -70 dBFS) share a text with such files of about the same length
 * (within a second), never with a file that has audible audio.
 *
 * To make copies land on the very same text, the library remembers, for as
 * long as it stays loaded, a digest of the audio stream of every file it has
 * signed (tags left out), and an outline of the first file of every group it
 * has handed out and that file's path. A file whose stream it has seen
 * before, a byte-for-byte or retagged copy, gets the text that stream got,
 * without a comparison. A later file whose outline fits a group's
 * is compared with the group's first file over its whole length, which means
 * opening that first file again by its path (once per group). A file that
 * fits no group opens a new group with a new text. Consequently:
 *   - a text is meaningful only among the calls of one load of the library;
 *     after the library is unloaded and loaded again, texts start afresh;
 *   - the same files signed in the same order yield the same texts in every
 *     run; another order may pick other first members, and so other texts,
 *     but for files announced ahead (TRM_announceFiles, below): those are
 *     decided the largest first (ties by path), so that the copy that holds
 *     the most of a recording judges the others, whatever order the calls
 *     come in, at any number of threads;
 *   - a group whose first file has been moved, deleted or changed since it was
 *     signed takes no further members, but for copies of streams it has seen;
 *   - retained memory grows by about 0.4 KiB plus the length of the path for
 *     every new group, and by about 1 KiB per 4 s of a group's first file
 *     once a later file has been compared with it, up to 4 MiB for all
 *     groups together: past that, what was read for the group compared with
 *     longest ago is dropped and read again from its first file when needed.
 *     Every file signed adds about 60 bytes (its stream's digest).
 *
 * Cache: when TRM_CACHE names a file (or an SQLite "file:" URI), the library
 * keeps there, across loads, what it learnt of each file it signed: the
 * digest, the outline, the stretches a candidate's anchors were sought in,
 * and the outcome of each comparison with a group's first file, keyed by the
 * path, device, inode, size, modification and change times (nanoseconds) and
 * the format's version. A later load then settles a file from what it
 * remembers where it can, without opening it, with the very text reading it
 * would give; otherwise, or for a file changed in any of those keys, it reads
 * the file as before. Entries unused for 180 days, and the least recently
 * used past 200,000 (about 3 KiB each), are dropped. A missing, damaged,
 * locked, read-only or full cache, or one of another version, changes no
 * text and fails no file; two processes may share one (SQLite's WAL mode and
 * a busy timeout of 2 s, after which this load writes no more).
 *
 * Threading: calls are meant to come one at a time from a single thread.
 * They are serialised internally, so concurrent calls are safe but gain
 * nothing; a host that announces the files it will sign (TRM_announceFiles,
 * below) has them read ahead on every core. A call reads the whole file once for the digest of its stream
 * (a few per cent of the call's time), decodes where its audible audio
 * starts and ends and a second or so near each end, and returns; a file that
 * may be a copy of an earlier one also has about a tenth of its audio
 * decoded, spread over its whole length. Its peak memory does not depend on
 * the track's length.
 *
 * Both entry points have the same form:
 *
 *   path       zero-terminated path of the file to sign, in the file system's
 *              encoding; it may be as long as the system allows. Read only;
 *              the library keeps no reference to the buffer, but keeps a copy
 *              of the path of a group's first file (see above). The file is
 *              opened and closed within the call.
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
 *   shorter than half a second, is followed by more bytes without audio than
 *   it holds (as a download preallocated in full and cut short is; for Ogg
 *   Vorbis also by more than 64 MiB of them), or could not be decoded. No exception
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

TRM_API int MP3_generateTRM(const char *path, char *signature, int reserved1, const char *reserved2, int reserved3);

TRM_API int OggVorbis_generateTRM(const char *path, char *signature, int reserved1, const char *reserved2,
                                  int reserved3);

/*
 * Optional: announces the files the host will sign. Look it up at run time;
 * a library without it signs every file in call order. The rules that group
 * files are not transitive at their edges: a copy at a low bit rate that
 * opens a group lets in what a good copy would keep out. So the library
 * decides announced files in an order of its own, the largest first (the
 * copy at the highest bit rate, mostly; ties by path), on a thread of its own, while more threads read them ahead (one per core the
 * process may run on in all; TRM_THREADS in the environment sets another
 * number, and 1 reads nothing ahead), at most a few files per thread ahead
 * of the decisions. Each file's call hands over what was decided for it.
 *
 * When the first call (or TRM_fileReady) asks for a file announced since the
 * last such round, every file announced until then is ranked (by its size
 * at that moment) and the round's files are decided in rank order.
 * A call therefore waits until every file ranked before its own is decided;
 * files announced later are ranked in a round of their own. The texts are
 * those of signing the round's files one by one in rank order, at any
 * number of threads and in any call order; every announced file is decided,
 * called for or not.
 *
 *   paths  `count` zero-terminated paths, as they will be passed to the
 *          entry points; copied, no reference is kept. Each call appends to
 *          the files announced before; a path announced and not yet decided
 *          is not added twice. A file is decided as the format its first
 *          bytes tell; a call of the other entry point, a call for a file
 *          that changed since it was decided, a second call for a path and
 *          a call for a path never announced read the file themselves, once
 *          every file announced is decided (so that the groups they meet do
 *          not depend on the threads).
 *   count  0 (or paths NULL) forgets every file announced and every
 *          decision not yet called for: a host calls it so when it stops a
 *          search. A decision in hand finishes. Unloading the library does
 *          the same and waits for the files in hand.
 *
 *   Result: 0; any other value means nothing was announced, and the calls
 *   read every file themselves.
 */
TRM_API int TRM_announceFiles(const char *const *paths, int count);

/*
 * Optional: whether a call for `path` would now return without waiting for
 * other files to be decided first (see TRM_announceFiles): nonzero once its
 * file is decided, or when there is nothing announced for it to wait for;
 * 0 while files ranked before it are still being decided. Asking starts a
 * round as a call would. A host whose signing thread must stay responsive
 * (it repaints a window, it honours a stop) asks before each call and does
 * that other work until the answer is nonzero; a host that never asks gets
 * the same texts, its calls waiting inside the library.
 */
TRM_API int TRM_fileReady(const char *path);

/*
 * Optional: how many of the files announced since the last
 * TRM_announceFiles(NULL, 0) are decided so far, their calls come or not.
 * They are decided in the library's order, not the calls', so a host that
 * shows its progress by the calls returned would stand still while one call
 * waits for larger files, then leap; it can show this count while it waits.
 */
TRM_API int TRM_filesDecided(void);

#ifdef __cplusplus
}
#endif

#endif
