/*
 * Checks the text cipher used by the store against several requirements. Its output must match a
 * reference list built outside this code. It must give as many cipher bytes as text bytes,
 * round-trip any bytes, and keep a shared text prefix as a shared cipher prefix. It must decode
 * Base64 by a tolerant rule and give the same results from two threads at once. A last test checks
 * the Nettle Blowfish and SHA-1 primitives on their own, apart from the construction.
 */
#include "store/cipher.h"

#include <gtest/gtest.h>
#include <nettle/blowfish.h>
#include <nettle/sha1.h>

#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace quivandra;

namespace {

// Reads two digits at a time; a last odd digit is dropped, so "abc" gives a single byte.
std::string fromHex(std::string_view hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Writes lower-case digits, high nibble first, so byte 0x3c becomes "3c".
std::string toHex(const unsigned char* bytes, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

struct Reference {
    std::string keyText;
    // Each text is held as raw bytes, and each cipher text as the Base64 string the cipher
    // returns.
    std::vector<std::pair<std::string, std::string>> cases; // text, cipher text
};

// Written at build time by cipher_reference.py, an implementation of the same construction that
// shares no code with ours.
Reference loadReference()
{
    Reference reference;
    // A missing file reads as no lines and leaves keyText empty, which the first assertion of the
    // matching test reports.
    std::ifstream in(QUIVANDRA_CIPHER_REFERENCE);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        // Lines with no comma are skipped; only the first comma splits a line.
        if (comma == std::string::npos)
            continue;
        const std::string left = line.substr(0, comma);
        const std::string right = line.substr(comma + 1);
        // A "key" line sets the key text, and a later one would replace it.
        if (left == "key")
            reference.keyText = right;
        else
            reference.cases.emplace_back(fromHex(left), right);
    }
    return reference;
}

std::string cipherBytes(const TextCipher& cipher, std::string_view text)
{
    // Decodes the Base64 output back to raw cipher bytes, so byte positions line up with text
    // positions.
    return base64Decode(cipher.encriptarCadena(text));
}

} // namespace

TEST(Cipher, MatchesTheIndependentImplementation)
{
    const Reference reference = loadReference();
    // The size check confirms the key and, at the same time, that the reference file was read at
    // all.
    ASSERT_EQ(reference.keyText.size(), 11u) << "reference file missing: " << QUIVANDRA_CIPHER_REFERENCE;
    ASSERT_GE(reference.cases.size(), 66u);
    const TextCipher cipher(reference.keyText);
    for (const auto& [text, cipherText] : reference.cases) {
        EXPECT_EQ(cipher.encriptarCadena(text), cipherText) << "text of " << text.size() << " bytes";
        // Each case is checked in both directions, so encryption and decryption are each tied to
        // the reference.
        EXPECT_EQ(cipher.desencriptar(cipherText), text) << cipherText;
    }
}

TEST(Cipher, CipherTextLengthAndPadding)
{
    const TextCipher cipher("Pr0baClave7");
    struct Case {
        std::size_t length, chars;
        std::string_view ending;
    };
    // Cipher bytes match text bytes in number, so the Base64 length follows: 4 characters per
    // started group of 3 bytes, with two "=" for one leftover byte and one "=" for two. For
    // example, 5 bytes give 8 characters ending in "=".
    for (const Case& c : { Case { 0, 0, "" }, Case { 1, 4, "==" }, Case { 2, 4, "=" }, Case { 3, 4, "" },
             Case { 4, 8, "==" }, Case { 5, 8, "=" }, Case { 6, 8, "" } }) {
        const std::string cipherText = cipher.encriptarCadena(std::string(c.length, '\xE9'));
        EXPECT_EQ(cipherText.size(), c.chars) << c.length;
        // Counts trailing "=": for "abcd==" it is 6 - 3 - 1 = 2. For an empty text,
        // find_last_not_of gives npos, and unsigned wraparound makes the count 0.
        const std::size_t pads = cipherText.size() - cipherText.find_last_not_of('=') - 1;
        EXPECT_EQ(pads, c.ending.size()) << c.length;
    }
}

TEST(Cipher, RoundTripsAndRepeats)
{
    const TextCipher cipher("Qv7tR2kLm9X");
    // A fixed seed gives the same 20000 bytes on every run.
    std::mt19937 random(7);
    std::string text(20000, '\0');
    for (char& c : text)
        c = static_cast<char>(random());
    const std::string once = cipher.encriptarCadena(text);
    // Two encryptions of the same text agree, so no random value enters the output.
    EXPECT_EQ(cipher.encriptarCadena(text), once);
    EXPECT_EQ(cipher.desencriptar(once), text);
    EXPECT_EQ(cipher.desencriptar(""), "");
}

TEST(Cipher, SharedPrefixesGiveSharedCipherPrefixes)
{
    const TextCipher cipher("Pr0baClave7");
    const std::string prefix = "Metal Gear Solid";
    // For each k, the two texts agree in their first k bytes and differ at byte k. The cipher
    // bytes must agree exactly that far and differ at k, so a cipher byte never depends on later
    // text.
    for (std::size_t k = 0; k <= prefix.size(); ++k) {
        const std::string a = cipherBytes(cipher, prefix.substr(0, k) + "A tail");
        const std::string b = cipherBytes(cipher, prefix.substr(0, k) + "B tail");
        EXPECT_EQ(a.substr(0, k), b.substr(0, k)) << k;
        EXPECT_NE(a[k], b[k]) << k;
    }
}

TEST(Cipher, Base64DecodingRule)
{
    struct Case {
        std::string_view input, bytes;
    };
    // Each complete group of four characters gives three bytes, less one for each "=" that ends
    // it. For example, "QUJDREVGR" is two full groups plus one stray character, which gives six
    // bytes.
    const std::vector<Case> cases = {
        { "", "" },
        { "QUJ", "" }, // shorter than a group
        { "QUJDRE", "ABC" }, // trailing partial group ignored
        { "QUJDREVGR", "ABCDEF" },
        { "QQ==QUJD", "AABC" }, // "=" third: one byte, and decoding goes on
        { "QUI=QUJD", "ABABC" }, // "=" fourth: two bytes
        { "QQ==QQ==QQ==", "AAA" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(base64Decode(c.input), c.bytes) << c.input;
    // Characters outside the alphabet count as "A".
    EXPECT_EQ(base64Decode("QU*D"), base64Decode("QUAD"));
    // Padding in a group's first or second place is not rejected either.
    EXPECT_EQ(base64Decode("==QU").size(), 3u);
    EXPECT_EQ(base64Decode("Q=QU").size(), 3u);

    const TextCipher cipher("Pr0baClave7");
    const std::string cipherText = cipher.encriptarCadena("abcdef");
    // Six of the eight characters make one full group and a partial one, so only the first three
    // text bytes come back, in line with the prefix property.
    EXPECT_EQ(cipher.desencriptar(cipherText.substr(0, 6)), "abc");
    // Bytes outside the alphabet, high bytes included, decrypt the same as "A", the zero digit.
    EXPECT_EQ(cipher.desencriptar("!!\x80\xFF~~~~"), cipher.desencriptar("AAAAAAAA"));
}

TEST(Cipher, TwoThreadsAtOnceGiveWhatOneGivesAlone)
{
    const TextCipher cipher("Pr0baClave7");
    std::vector<std::string> texts;
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        // Texts grow longer with i, and every expected result is computed on this thread before
        // any worker starts.
        texts.push_back("Juego " + std::to_string(i * 7919) + std::string(static_cast<std::size_t>(i), 'x'));
        expected.push_back(cipher.encriptarCadena(texts.back()));
    }
    // Each thread has its own counter, so the workers never write the same slot.
    std::vector<int> failures(2, 0);
    auto work = [&](int who) {
        for (int round = 0; round < 50; ++round)
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const std::string cipherText = cipher.encriptarCadena(texts[i]);
                // A round counts as failed if either direction disagrees with the single-thread
                // result.
                if (cipherText != expected[i] || cipher.desencriptar(cipherText) != texts[i])
                    ++failures[static_cast<std::size_t>(who)];
            }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
}

TEST(Cipher, NettleBlowfishAndSha1MeetTheirPublishedVectors)
{
    struct BlowfishCase {
        std::string key, plain, cipher;
    };
    for (const auto& c : { BlowfishCase { "0000000000000000", "0000000000000000", "4ef997456198dd78" },
             BlowfishCase { "ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a" },
             BlowfishCase { "fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d" } }) {
        const std::string key = fromHex(c.key);
        const std::string plain = fromHex(c.plain);
        // The return value of blowfish_set_key is discarded; each key here is 8 bytes.
        blowfish_ctx ctx;
        (void)blowfish_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
        uint8_t out[BLOWFISH_BLOCK_SIZE];
        blowfish_encrypt(&ctx, sizeof out, out, reinterpret_cast<const uint8_t*>(plain.data()));
        EXPECT_EQ(toHex(out, sizeof out), c.cipher) << c.key;
    }

    struct ShaCase {
        std::string message, digest;
    };
    for (const auto& c : { ShaCase { "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
             ShaCase { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                 "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
             ShaCase { std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f" } }) {
        sha1_ctx sha;
        sha1_init(&sha);
        // The million-byte message goes to sha1_update in one call, which runs many blocks.
        sha1_update(&sha, c.message.size(), reinterpret_cast<const uint8_t*>(c.message.data()));
        uint8_t digest[SHA1_DIGEST_SIZE];
        sha1_digest(&sha, sizeof digest, digest);
        // Only the first ten characters of the message are printed on failure, which keeps the
        // million-byte case readable.
        EXPECT_EQ(toHex(digest, sizeof digest), c.digest) << c.message.substr(0, 10);
    }
}
