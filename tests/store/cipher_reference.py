#!/usr/bin/python3
"""Enciphers fixed texts with an implementation of the text cipher that shares no code with ours.

SHA-1 of the key text keys Blowfish; the initialisation vector is the ECB encryption of a zero
block; CFB with 8-bit segments; Base64. Prints "key,<key text>" and then one "<hex of the text>,
<cipher text>" line per text, for the cipher test to compare against.
"""

import base64
import hashlib

from Cryptodome.Cipher import Blowfish

KEY_TEXT = "Pr0baClave7"


def encipher(key_text: str, text: bytes) -> str:
    key = hashlib.sha1(key_text.encode("ascii")).digest()
    iv = Blowfish.new(key, Blowfish.MODE_ECB).encrypt(bytes(8))
    cipher = Blowfish.new(key, Blowfish.MODE_CFB, iv=iv, segment_size=8)
    return base64.b64encode(cipher.encrypt(text)).decode("ascii")


def texts():
    # Every length from 0 to 64, with bytes that move through the whole range (0 and 128..255
    # included), then every byte value once.
    for length in range(65):
        yield bytes((i * 73 + length * 29 + 11) % 256 for i in range(length))
    yield bytes(range(256))
    yield "Él dijo: «¡Truco!» — 100 € y ñandú".encode("cp1252")


def main():
    print(f"key,{KEY_TEXT}")
    for text in texts():
        print(f"{text.hex()},{encipher(KEY_TEXT, text)}")


if __name__ == "__main__":
    main()
