/*
 * Keeps a fixed list of object identifiers by name and prints it as rows of C initializer text,
 * one row per identifier. A row carries the name, the dotted text and the complete DER TLV as hex
 * escapes. Only the text is stored: the bytes are encoded through OidToDer while the dump runs.
 * OidDumpToFile walks the table in order, has OidDumpLine build each row in a stack buffer, writes
 * it and closes the stream, and the first error ends the walk.
 */
#include "common/crypto/oid_table.h"

#include <stdio.h>
#include <string.h>
#include "common/crypto/oid.h"

// The last row, with its empty name, is what stops OidDumpToFile, so new rows go above it and
// OID_NAME_COUNT grows with them. Dump order is table order. An OID may appear under two names:
// 1.2.840.113549.1.7.5 is both RSA_digestedData and RSA_hashedData, so a search by OID cannot
// assume one match. A text that OidToDer refuses would cut the dump short at that row.
const OidNameRow OidNameTable[OID_NAME_COUNT + 1] = {
    { "RSA", "1.2.840.113549" },
    { "PKCS", "1.2.840.113549.1" },
    { "RSA_HASH", "1.2.840.113549.2" },
    { "RSA_ENCRYPT", "1.2.840.113549.3" },
    { "PKCS_1", "1.2.840.113549.1.1" },
    { "PKCS_2", "1.2.840.113549.1.2" },
    { "PKCS_3", "1.2.840.113549.1.3" },
    { "PKCS_4", "1.2.840.113549.1.4" },
    { "PKCS_5", "1.2.840.113549.1.5" },
    { "PKCS_6", "1.2.840.113549.1.6" },
    { "PKCS_7", "1.2.840.113549.1.7" },
    { "PKCS_8", "1.2.840.113549.1.8" },
    { "PKCS_9", "1.2.840.113549.1.9" },
    { "PKCS_10", "1.2.840.113549.1.10" },
    { "PKCS_12", "1.2.840.113549.1.12" },
    { "RSA_RSA", "1.2.840.113549.1.1.1" },
    { "RSA_MD2RSA", "1.2.840.113549.1.1.2" },
    { "RSA_MD4RSA", "1.2.840.113549.1.1.3" },
    { "RSA_MD5RSA", "1.2.840.113549.1.1.4" },
    { "RSA_SHA1RSA", "1.2.840.113549.1.1.5" },
    { "RSA_SETOAEP_RSA", "1.2.840.113549.1.1.6" },
    { "RSAES_OAEP", "1.2.840.113549.1.1.7" },
    { "RSA_MGF1", "1.2.840.113549.1.1.8" },
    { "RSA_PSPECIFIED", "1.2.840.113549.1.1.9" },
    { "RSA_SSA_PSS", "1.2.840.113549.1.1.10" },
    { "RSA_SHA256RSA", "1.2.840.113549.1.1.11" },
    { "RSA_SHA384RSA", "1.2.840.113549.1.1.12" },
    { "RSA_SHA512RSA", "1.2.840.113549.1.1.13" },
    { "RSA_DH", "1.2.840.113549.1.3.1" },
    { "RSA_data", "1.2.840.113549.1.7.1" },
    { "RSA_signedData", "1.2.840.113549.1.7.2" },
    { "RSA_envelopedData", "1.2.840.113549.1.7.3" },
    { "RSA_signEnvData", "1.2.840.113549.1.7.4" },
    { "RSA_digestedData", "1.2.840.113549.1.7.5" },
    { "RSA_hashedData", "1.2.840.113549.1.7.5" },
    { "RSA_encryptedData", "1.2.840.113549.1.7.6" },
    { "RSA_emailAddr", "1.2.840.113549.1.9.1" },
    { "RSA_unstructName", "1.2.840.113549.1.9.2" },
    { "RSA_contentType", "1.2.840.113549.1.9.3" },
    { "RSA_messageDigest", "1.2.840.113549.1.9.4" },
    { "RSA_signingTime", "1.2.840.113549.1.9.5" },
    { "RSA_counterSign", "1.2.840.113549.1.9.6" },
    { "RSA_challengePwd", "1.2.840.113549.1.9.7" },
    { "RSA_unstructAddr", "1.2.840.113549.1.9.8" },
    { "RSA_extCertAttrs", "1.2.840.113549.1.9.9" },
    { "RSA_certExtensions", "1.2.840.113549.1.9.14" },
    { "RSA_SMIMECapabilities", "1.2.840.113549.1.9.15" },
    { "RSA_preferSignedData", "1.2.840.113549.1.9.15.1" },
    { "RSA_SMIMEalg", "1.2.840.113549.1.9.16.3" },
    { "RSA_SMIMEalgESDH", "1.2.840.113549.1.9.16.3.5" },
    { "RSA_SMIMEalgCMS3DESwrap", "1.2.840.113549.1.9.16.3.6" },
    { "RSA_SMIMEalgCMSRC2wrap", "1.2.840.113549.1.9.16.3.7" },
    { "RSA_MD2", "1.2.840.113549.2.2" },
    { "RSA_MD4", "1.2.840.113549.2.4" },
    { "RSA_MD5", "1.2.840.113549.2.5" },
    { "RSA_RC2CBC", "1.2.840.113549.3.2" },
    { "RSA_RC4", "1.2.840.113549.3.4" },
    { "RSA_DES_EDE3_CBC", "1.2.840.113549.3.7" },
    { "RSA_RC5_CBCPad", "1.2.840.113549.3.9" },
    { "ANSI_X942", "1.2.840.10046" },
    { "ANSI_X942_DH", "1.2.840.10046.2.1" },
    { "X957", "1.2.840.10040" },
    { "X957_DSA", "1.2.840.10040.4.1" },
    { "X957_SHA1DSA", "1.2.840.10040.4.3" },
    { "ECC_PUBLIC_KEY", "1.2.840.10045.2.1" },
    { "ECC_CURVE_P256", "1.2.840.10045.3.1.7" },
    { "ECC_CURVE_P384", "1.3.132.0.34" },
    { "ECC_CURVE_P521", "1.3.132.0.35" },
    { "ECDSA_SHA1", "1.2.840.10045.4.1" },
    { "ECDSA_SPECIFIED", "1.2.840.10045.4.3" },
    { "ECDSA_SHA256", "1.2.840.10045.4.3.2" },
    { "ECDSA_SHA384", "1.2.840.10045.4.3.3" },
    { "ECDSA_SHA512", "1.2.840.10045.4.3.4" },
    { "NIST_AES128_CBC", "2.16.840.1.101.3.4.1.2" },
    { "NIST_AES192_CBC", "2.16.840.1.101.3.4.1.22" },
    { "NIST_AES256_CBC", "2.16.840.1.101.3.4.1.42" },
    { "NIST_AES128_WRAP", "2.16.840.1.101.3.4.1.5" },
    { "NIST_AES192_WRAP", "2.16.840.1.101.3.4.1.25" },
    { "NIST_AES256_WRAP", "2.16.840.1.101.3.4.1.45" },
    { "DH_SINGLE_PASS_STDDH_SHA1_KDF", "1.3.133.16.840.63.0.2" },
    { "DS", "2.5" },
    { "DSALG", "2.5.8" },
    { "DSALG_CRPT", "2.5.8.1" },
    { "DSALG_HASH", "2.5.8.2" },
    { "DSALG_SIGN", "2.5.8.3" },
    { "DSALG_RSA", "2.5.8.1.1" },
    { "OIW", "1.3.14" },
    { "OIWSEC", "1.3.14.3.2" },
    { "OIWSEC_md4RSA", "1.3.14.3.2.2" },
    { "OIWSEC_md5RSA", "1.3.14.3.2.3" },
    { "OIWSEC_md4RSA2", "1.3.14.3.2.4" },
    { "OIWSEC_desECB", "1.3.14.3.2.6" },
    { "OIWSEC_desCBC", "1.3.14.3.2.7" },
    { "OIWSEC_desOFB", "1.3.14.3.2.8" },
    { "OIWSEC_desCFB", "1.3.14.3.2.9" },
    { "OIWSEC_desMAC", "1.3.14.3.2.10" },
    { "OIWSEC_rsaSign", "1.3.14.3.2.11" },
    { "OIWSEC_dsa", "1.3.14.3.2.12" },
    { "OIWSEC_shaDSA", "1.3.14.3.2.13" },
    { "OIWSEC_mdc2RSA", "1.3.14.3.2.14" },
    { "OIWSEC_shaRSA", "1.3.14.3.2.15" },
    { "OIWSEC_dhCommMod", "1.3.14.3.2.16" },
    { "OIWSEC_desEDE", "1.3.14.3.2.17" },
    { "OIWSEC_sha", "1.3.14.3.2.18" },
    { "OIWSEC_mdc2", "1.3.14.3.2.19" },
    { "OIWSEC_dsaComm", "1.3.14.3.2.20" },
    { "OIWSEC_dsaCommSHA", "1.3.14.3.2.21" },
    { "OIWSEC_rsaXchg", "1.3.14.3.2.22" },
    { "OIWSEC_keyHashSeal", "1.3.14.3.2.23" },
    { "OIWSEC_md2RSASign", "1.3.14.3.2.24" },
    { "OIWSEC_md5RSASign", "1.3.14.3.2.25" },
    { "OIWSEC_sha1", "1.3.14.3.2.26" },
    { "OIWSEC_dsaSHA1", "1.3.14.3.2.27" },
    { "OIWSEC_dsaCommSHA1", "1.3.14.3.2.28" },
    { "OIWSEC_sha1RSASign", "1.3.14.3.2.29" },
    { "OIWDIR", "1.3.14.7.2" },
    { "OIWDIR_CRPT", "1.3.14.7.2.1" },
    { "OIWDIR_HASH", "1.3.14.7.2.2" },
    { "OIWDIR_SIGN", "1.3.14.7.2.3" },
    { "OIWDIR_md2", "1.3.14.7.2.2.1" },
    { "OIWDIR_md2RSA", "1.3.14.7.2.3.1" },
    { "INFOSEC", "2.16.840.1.101.2.1" },
    { "INFOSEC_sdnsSignature", "2.16.840.1.101.2.1.1.1" },
    { "INFOSEC_mosaicSignature", "2.16.840.1.101.2.1.1.2" },
    { "INFOSEC_sdnsConfidentiality", "2.16.840.1.101.2.1.1.3" },
    { "INFOSEC_mosaicConfidentiality", "2.16.840.1.101.2.1.1.4" },
    { "INFOSEC_sdnsIntegrity", "2.16.840.1.101.2.1.1.5" },
    { "INFOSEC_mosaicIntegrity", "2.16.840.1.101.2.1.1.6" },
    { "INFOSEC_sdnsTokenProtection", "2.16.840.1.101.2.1.1.7" },
    { "INFOSEC_mosaicTokenProtection", "2.16.840.1.101.2.1.1.8" },
    { "INFOSEC_sdnsKeyManagement", "2.16.840.1.101.2.1.1.9" },
    { "INFOSEC_mosaicKeyManagement", "2.16.840.1.101.2.1.1.10" },
    { "INFOSEC_sdnsKMandSig", "2.16.840.1.101.2.1.1.11" },
    { "INFOSEC_mosaicKMandSig", "2.16.840.1.101.2.1.1.12" },
    { "INFOSEC_SuiteASignature", "2.16.840.1.101.2.1.1.13" },
    { "INFOSEC_SuiteAConfidentiality", "2.16.840.1.101.2.1.1.14" },
    { "INFOSEC_SuiteAIntegrity", "2.16.840.1.101.2.1.1.15" },
    { "INFOSEC_SuiteATokenProtection", "2.16.840.1.101.2.1.1.16" },
    { "INFOSEC_SuiteAKeyManagement", "2.16.840.1.101.2.1.1.17" },
    { "INFOSEC_SuiteAKMandSig", "2.16.840.1.101.2.1.1.18" },
    { "INFOSEC_mosaicUpdatedSig", "2.16.840.1.101.2.1.1.19" },
    { "INFOSEC_mosaicKMandUpdSig", "2.16.840.1.101.2.1.1.20" },
    { "INFOSEC_mosaicUpdatedInteg", "2.16.840.1.101.2.1.1.21" },
    { "NIST_sha256", "2.16.840.1.101.3.4.2.1" },
    { "NIST_sha384", "2.16.840.1.101.3.4.2.2" },
    { "NIST_sha512", "2.16.840.1.101.3.4.2.3" },
    { "SM2", "1.2.156.10197.1.301" },
    { "SM3", "1.2.156.10197.1.401" },
    { "SM2_SM3", "1.2.156.10197.1.501" },
    { "RSA_SM2", "1.2.156.10197.1.504" },
    { "", "" },
};

/* Column where the OID text starts and where the TLV escapes start. */
#define DUMP_OID_COLUMN 48
// The columns limit the texts before them. A name takes its length plus 4 characters (brace, two
// quotes, comma), so at most 44 fit before column 48. An OID takes its length plus 3, so at most
// 45 fit between 48 and 96. Longer text would be overwritten by the next field.
#define DUMP_TLV_COLUMN 96

/* Writes lead, then text between double quotes, then a comma. */
static void PutQuoted(char* at, const char* lead, const char* text)
{
    // Writes strlen(lead) + strlen(text) + 3 characters with no terminating NUL and no bounds
    // check; the caller guarantees the room. With lead { and text RSA, n is 1 and t is 3, so the
    // quotes land at 1 and 5 and the comma at 6.
    size_t n = strlen(lead), t = strlen(text);
    memcpy(at, lead, n);
    at[n] = '"';
    memcpy(at + n + 1, text, t);
    at[n + 1 + t] = '"';
    at[n + 2 + t] = ',';
}

// Builds one row in line, which must have room for OID_DUMP_LINE_MAX characters. The result is not
// NUL-terminated, so the caller must use *length. If the OID cannot be encoded, neither line nor
// *length is touched.
ClErrorCode OidDumpLine(const OidNameRow* row, char* line, uint32_t* length)
{
    // The 8 extra bytes leave room for the tag and length: 128 content bytes need a header of 3
    // (06 81 80), 131 in all.
    uint8_t tlv[OID_CONTENT_MAX + 8];
    uint32_t tlvSize = 0;
    ClErrorCode rc = OidToDer(row->oid, tlv, sizeof tlv, &tlvSize);
    if (rc != CL_OK)
        return rc;
    // The fill has to come before any field is placed, since it covers the whole buffer.
    memset(line, ' ', OID_DUMP_LINE_MAX);
    /* Both texts fit their fields (names below 32, OIDs below 46
     * characters); the gaps stay spaces. */
    PutQuoted(line, "{", row->name);
    PutQuoted(line + DUMP_OID_COLUMN, "", row->oid);
    uint32_t pos = DUMP_TLV_COLUMN;
    line[pos++] = '"';
    // Each TLV byte becomes four characters. For 1.2.840.113549 the TLV is 06 06 2A 86 48 86 F7
    // 0D, 8 bytes, so pos goes from 97 to 129 and the finished row is 134 characters long.
    for (uint32_t i = 0; i < tlvSize; i++) {
        static const char hex[] = "0123456789ABCDEF";
        line[pos++] = '\\';
        line[pos++] = 'x';
        // Two digits are written even for small bytes, so 0x0D gives \x0D. What follows is a
        // backslash or the closing quote, so no later character can be read as part of the escape.
        line[pos++] = hex[tlv[i] >> 4];
        line[pos++] = hex[tlv[i] & 15];
    }
    // Copies five characters and leaves out the literal's NUL. The line end is spelled out as CR
    // LF, so a stream in Windows text mode would add a second CR.
    memcpy(line + pos, "\"},\r\n", 5);
    *length = pos + 5;
    return CL_OK;
}

// Takes over f and closes it on success and failure alike, so the caller must not use it
// afterwards. After an error, rows already written may remain in the file.
ClErrorCode OidDumpToFile(FILE* f)
{
    ClErrorCode rc = CL_OK;
    for (const OidNameRow* row = OidNameTable; rc == CL_OK && row->name[0]; row++) {
        char line[OID_DUMP_LINE_MAX];
        uint32_t pos = 0;
        rc = OidDumpLine(row, line, &pos);
        // With an item size of 1, fwrite returns a byte count, and anything below pos is a failed
        // write. rc is tested first because pos is still 0 when encoding failed.
        if (rc == CL_OK && fwrite(line, 1, pos, f) != pos)
            rc = CL_ERR_WRITE_FAILED;
    }
    // fclose stands first in the condition so that it runs even after an error. It also flushes
    // buffered data, so a full disk may show up only here. An earlier error code is kept.
    if (fclose(f) != 0 && rc == CL_OK)
        rc = CL_ERR_WRITE_FAILED;
    return rc;
}
