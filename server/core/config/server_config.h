// The settings, each named by its key in TALVEX.CFG, with their compiled-in defaults.
// Keys brb and brd live in the board table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/core/server_limits.h"

// Key adn: what the administrators are told.
inline constexpr uint8_t kAdnFaxReceived = 0x08;

// Key art: which events are archived.
inline constexpr uint8_t kArtSent = 0x01;
inline constexpr uint8_t kArtReceived = 0x02;

// Key clr: which events may be cleaned away.
inline constexpr uint8_t kClrDone = 0x01;
inline constexpr uint8_t kClrReceived = 0x02;
inline constexpr uint8_t kClrFailed = 0x04;
inline constexpr uint8_t kClrPrintedOrArchived = 0x08;

// Key hrm: what a critical disk error leads to.
inline constexpr uint8_t kHrmRetry = 0x01;
inline constexpr uint8_t kHrmShutDownOnFailure = 0x06;
inline constexpr uint8_t kHrmShutDownOnError = 0x18;
inline constexpr uint8_t kHrmStopOnFailure = 0x20;

// Key log.
inline constexpr uint8_t kLogEverything = 2;

// Key mem: where the control-file cache may live.
inline constexpr uint8_t kMemXms = 0x01;
inline constexpr uint8_t kMemEms = 0x02;

// Key ohc.
inline constexpr uint8_t kOhcMovesFail = 0x01;

// Key prs: what is printed.
inline constexpr uint8_t kPrsSent = 0x01;
inline constexpr uint8_t kPrsReceived = 0x02;
inline constexpr uint8_t kPrsOnlySuccessful = 0x04;
inline constexpr uint8_t kPrsSummaryFirst = 0x08;
inline constexpr uint8_t kPrsSummaryOnly = 0x10;

// Key rem: what a workstation's remote console may do.
inline constexpr uint8_t kRemSeeScreen = 0x01;
inline constexpr uint8_t kRemSendKeys = 0x02;
inline constexpr uint8_t kRemSendEsc = 0x04;

// Key rse: which fields of their own profile users may change.
inline constexpr uint8_t kRseFaxName = 0x01;
inline constexpr uint8_t kRseRouting = 0x02;
inline constexpr uint8_t kRseName = 0x04;

// Key rte: when an event's attachment files are released.
inline constexpr uint8_t kRteAfterSuccess = 0x01;
inline constexpr uint8_t kRteAfterFailure = 0x02;
inline constexpr uint8_t kRteOnForwarding = 0x04;
inline constexpr uint8_t kRteAfterPrinting = 0x08;
inline constexpr uint8_t kRteAfterArchiving = 0x10;

// Key ses: who asks the transport for its free sessions.
inline constexpr uint8_t kSesInfoBlock = 0x01;
inline constexpr uint8_t kSesLogin = 0x02;
inline constexpr uint8_t kSesConsole = 0x04;

// Key usn: what users are told.
inline constexpr uint8_t kUsnPrivateFax = 0x01;
inline constexpr uint8_t kUsnSendFailed = 0x02;
inline constexpr uint8_t kUsnSent = 0x04;
inline constexpr uint8_t kUsnPublicFax = 0x08;
inline constexpr uint8_t kUsnServerStatus = 0x10;

// Key vdf: which files are kept in the directory of key vdi.
inline constexpr uint8_t kVdfDocumentLists = 0x01;
inline constexpr uint8_t kVdfPhoneFiles = 0x02;
inline constexpr uint8_t kVdfTransitFile = 0x04;

// Key vrm: where the overlay swap area may be.
inline constexpr uint8_t kVrmEms = 0x01;
inline constexpr uint8_t kVrmExtended = 0x02;

// The places in key col.
enum ConsoleColour { kNormalColour, kHighlightColour, kHotKeyColour, kAlertColour };

inline constexpr size_t kMaxRetryListLength = 31;  // keys ret and rtr
inline constexpr size_t kMaxServerNameLength = 17;
inline constexpr uint16_t kMaxPrinterType = 6;

struct ServerConfig {
  // The server
  std::string svn = "DRUMO_QRX";  // its name
  std::string erl = "ERROR.LOG";  // log file
  uint8_t log = 1;                // 0 no log file, 1 only "!" and "*" lines, 2 all
  uint8_t deb = 0;                // debug level 0..2
  uint8_t trx = 0;                // trace the event operations
  uint8_t zzz = 0;                // stop at a failed assertion
  uint8_t hrm = 3;
  uint16_t hrr = 5;   // retries of a disk error; 65535 is for ever
  uint8_t fil = 150;  // file handles needed
  uint8_t ohc = 0;
  int16_t cac = 254;  // control-file cache slots
  uint8_t mem = 15;
  uint8_t vrm = 15;
  uint8_t vdf = 255;
  std::string vdi;  // a fast directory for small working files

  // The console
  uint8_t bnw = 0;  // 0 colour, 1 monochrome, else key col
  std::array<uint8_t, 4> col = {0x17, 0x7F, 0x71, 0x4F};
  uint8_t vga = 0;  // non-zero: 43 or 50 rows; 2: the log wraps instead of scrolling
  uint8_t rem = 7;

  // The network and its sessions
  int16_t buf = 200;  // transport buffers
  uint8_t cmd = 0;    // what is written back of the transport's Commands
  uint8_t lli = 1;    // SPX watchdog
  uint8_t ses = 7;
  uint8_t wls = 1;    // refuse a login when the transport has no session free
  uint8_t wan = 0;    // skip the clock test at login
  uint8_t ren = 1;    // a login may take over its user's older session
  uint16_t dog = 60;  // watchdog seconds; 0 is off
  uint16_t dod = 30;  // watchdog grace

  // Users and notices
  uint8_t reg = 1;      // add unknown users at their first login
  int16_t dea = 32765;  // rights of a new user whose login asks for them
  int16_t deu = 0;      // rights of other new users
  int32_t drb = -1;     // boards on which a new user sees receptions
  int32_t dsb = -1;     // boards on which a new user may send
  uint8_t rse = 7;
  std::string adm;  // the administrators' login names
  uint8_t adn = 15;
  uint8_t usn = 23;

  // The tables
  std::string dbu, dba, dbp;          // directories of USERS, of AUDIT, of PHONE and GROUP
  uint8_t cau = 1, caa = 1, cap = 1;  // whether those are buffered
  int16_t dbc = 32;                   // engine buffer, KB
  uint8_t bdd = 0;                    // synchronise the tables every second
  uint8_t hwh = 1;                    // engine's hardware-error handler
  int16_t nos = 2;                    // network type; 1 is single-user
  uint16_t pxl = 1;                   // table creation mode
  int16_t pxm = 64;                   // table size limit
  std::string pxn;                    // network control directory
  std::string pxp;                    // table passwords
  int16_t pxr = 1;                    // lock limit
  char pxs = 'i';                     // sort order
  int16_t lti = 5;                    // seconds to wait for the AUDIT lock
  uint16_t aud = 0;                   // audit a retried call that was connected longer than this
  uint8_t dna = 0;                    // phone-book entries may share a name
  int16_t vis = 1;                    // status of new phone-book entries

  // Billing
  uint8_t trs = 0;
  uint8_t psg = 0;
  uint8_t mbl = 0;  // least length of a billing text

  // Events and their files
  int16_t cld = 0;  // clean events older than this many days
  int16_t cle = 0;  // clean when there are more events than this
  uint8_t clr = 9;
  uint8_t rte = 3;
  std::string lib;  // library directories, separated by ";"
  std::string dlp;  // more of them, for users with kRightPrivateLibrary
  uint8_t lse = 1;  // how a name is looked up in them
  uint8_t tov = 0;  // a fetched library file takes its type from its first bytes
  std::string lgo;  // logo file

  // The boards
  std::array<std::string, kMaxBoards + 1> brn = {"", "GFAX1.01"};  // names, by board
  uint16_t gfk = 0;                                                // the driver's multiplex id
  std::string gfq = "gfax.$qu";                                    // its queue file
  uint8_t ans = 2;    // from 2 up, switch answering on at start and off at the end
  uint8_t bsc = 1;    // seconds between board polls while packets keep arriving
  uint16_t pol = 60;  // seconds between polls of the driver's lists
  std::string csi;    // our fax identification
  uint8_t dcd = 60;
  uint8_t nsf = 2;
  uint8_t phe = 0;  // non-zero: one more than every event's queue option
  int16_t bfs = 0;  // page limit of a send
  std::vector<uint8_t> ret = {5, 10, 15, 15, 15};       // minutes before each retry
  std::vector<uint8_t> rtr = {2, 3, 5, 6, 11, 13, 99};  // the failures that are retried
  uint8_t kup = 1;            // a page file more than announced: 1 keep it, 2 delete it
  uint8_t fpf = 1, xpf = 1;   // unrouted faxes, and files, are public
  std::string rs1, rs2, rs3;  // routing by dialled digits, by board, by caller

  // Dialling
  uint8_t iph = 0;       // translate international numbers
  std::string cco, aco;  // our country and area code
  std::string ecc, eac;  // dialled before another country's or area's
  std::string pre, pos;  // prefix and suffix, by board
  char ove = '!';        // escape and separator
  std::string pbs = "+ -().[]";
  std::string pok = "0123456789*#ABCD,;:PTMW";

  // PCL conversion
  std::string sft;  // directory of the width table
  std::string hpp = "-Fx:\\TD\\TYPE\\";
  std::string wid = "-WTALVEX.WID";
  std::string cdc = "-Ipcl -Odcx -m-4";
  uint8_t cas = 0;   // convert text attachments too
  uint8_t nch = 0;   // a converted attachment's recorded path ends in .DCX
  uint16_t con = 1;  // callbacks that find a packet before the conversion pauses
  uint8_t bti = 9;   // seconds of that pause
  uint8_t ppi = 1;   // print steps in each callback
  // Converter errors that may be ignored, up to the first 0.
  std::array<uint16_t, 32> tok = {1000, 1100, 1200, 1210, 1300, 1310, 1320, 1330,
                                  1340, 1350, 1360, 1400, 1410, 1420, 1430, 1440,
                                  1450, 1460, 1461, 1470, 1471, 1472, 2000};

  // Printing; lengths are in 1/300 inch
  int16_t prt = 5;  // printer type; 0 is none
  std::string prf = "prn";
  uint8_t prs = 0;
  int16_t prw = 2400, prh = 3000;  // the sheet
  int16_t prc = 300;               // a page this much too long is squeezed onto it
  std::string pss = "\033E";       // start
  std::string pes = "\033E";       // end
  std::string ps1 = "\033&l0E\033&l0L\033*p60Y\033*t%dR\033*r0A";  // page set-up
  std::string ps2 = "\f\033*p60Y";                                 // next sheet
  std::string ps3 = "\033*rB";                                     // end of raster
  std::string ps4 = "\033*bXM";                                    // compression mode
  std::string ps5 = "\033*b%dW";                                   // raster row

  // Archiving
  std::string arc;  // directory
  uint8_t arp = 0;  // its layout
  uint8_t art = 0;
  uint8_t afo = 1;  // 1 the TIFF pages, 0 the attachments

  // Kept and written back, and nothing else
  uint8_t ast = 255, bac = 0, ban = 0, cqd = 0, dyn = 0, ffe = 0, mov = 0, uch = 255;
  uint16_t cpr = 60;
  std::string bap;
  std::vector<uint16_t> sla;  // shared by sla, slb, sli, slp, sls and slx
};
inline ServerConfig Config;
