"""The "Authorization" value a Digest client should send (RFC 7616), computed
independently of the program with hashlib, for comparing with recorded requests."""
import hashlib
import re

from scripted_device import header_value

HASHES = {"": "md5", "MD5": "md5", "SHA-256": "sha256", "SHA-512": "sha512",
          "SHA-512-256": "sha512_256"}


def digest_hash(algorithm: str, text: str) -> str:
    return hashlib.new(HASHES[algorithm], text.encode("utf-8")).hexdigest()


def quoted(text: str) -> str:
    """A quoted-string for printable text: backslash before '"' and '\\'."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def cnonce_of(request: bytes) -> str:
    """The cnonce of a recorded request's "Authorization" field; it must be 16
    lower-case hexadecimal digits."""
    value = header_value(request, "Authorization") or ""
    m = re.search(r'(?:^|, )cnonce="([0-9a-f]{16})"(?:,|$)', value)
    if not m:
        raise AssertionError(f"no cnonce of 16 lower-case hex digits in {value!r}")
    return m.group(1)


def expected_authorization(params, username, password, uri, nc, cnonce, method="GET"):
    """params: realm, nonce, and where they apply algorithm (as the challenge names
    it), qop (the one chosen), opaque, userhash (bool)."""
    algorithm = params.get("algorithm", "")
    realm, nonce = params["realm"], params["nonce"]
    qop = params.get("qop")
    ha1 = digest_hash(algorithm, f"{username}:{realm}:{password}")
    a2 = f"{method}:{uri}"
    if qop == "auth-int":
        a2 += ":" + digest_hash(algorithm, "")
    ha2 = digest_hash(algorithm, a2)
    if qop:
        response = digest_hash(algorithm, f"{ha1}:{nonce}:{nc:08x}:{cnonce}:{qop}:{ha2}")
    else:
        response = digest_hash(algorithm, f"{ha1}:{nonce}:{ha2}")
    user = digest_hash(algorithm, f"{username}:{realm}") if params.get("userhash") else username

    parts = [f"username={quoted(user)}", f"realm={quoted(realm)}", f"nonce={quoted(nonce)}",
             f"uri={quoted(uri)}"]
    if algorithm:
        parts.append(f"algorithm={algorithm}")
    if qop:
        parts.append(f"cnonce={quoted(cnonce)}")
    if params.get("opaque"):
        parts.append(f"opaque={quoted(params['opaque'])}")
    if qop:
        parts += [f"qop={qop}", f"nc={nc:08x}"]
    if params.get("userhash"):
        parts.append("userhash=true")
    parts.append(f"response={quoted(response)}")
    return "Digest " + ", ".join(parts)
