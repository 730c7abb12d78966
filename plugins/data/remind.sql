-- "remind.db", the one database of the main window's plug-ins, as the suite
-- ships it beside the program (made only when none is there, so a user's
-- work logs, memos and messages are never replaced by a build). A plug-in
-- that finds one of these tables missing when it opens the file runs this
-- schema again, which creates only what is missing.
--
-- Texts of SendLog, RecvLog, Remind and SysMsg are the client's ANSI code
-- page (GBK), stored byte for byte; the names of Province and City are
-- UTF-8. Times are seconds since 1970-01-01 UTC; ids and times are unsigned
-- 32-bit numbers. uid is SQLite's own row key, assigned on insert.

-- The work logs the user sent; owner is the signed-in user id, since every
-- account used on the computer shares the file.
CREATE TABLE IF NOT EXISTS SendLog(
  uid INTEGER PRIMARY KEY,
  title TEXT,
  time INTEGER,
  recver TEXT,
  msg TEXT,
  type INTEGER,
  owner INTEGER NOT NULL DEFAULT 0
);

-- The work logs the user received: userid and truename are the sender's.
CREATE TABLE IF NOT EXISTS RecvLog(
  uid INTEGER PRIMARY KEY,
  title TEXT,
  time INTEGER,
  userid INTEGER,
  truename TEXT,
  msg TEXT,
  type INTEGER,
  owner INTEGER NOT NULL DEFAULT 0
);

-- The reminder's memos: msg is an HTML fragment, type the importance 0-3.
CREATE TABLE IF NOT EXISTS Remind(
  uid INTEGER PRIMARY KEY,
  title TEXT,
  starttime INTEGER,
  stoptime INTEGER,
  msg TEXT,
  type INTEGER
);

-- The system messages: time identifies a message towards the server; type
-- 0 is a system bulletin, 1 a group bulletin.
CREATE TABLE IF NOT EXISTS SysMsg(
  uid INTEGER PRIMARY KEY,
  title TEXT,
  time INTEGER,
  userid INTEGER,
  truename TEXT,
  msg TEXT,
  type INTEGER
);

-- The weather's place lists; name is what the weather page is asked for.
CREATE TABLE IF NOT EXISTS Province(
  uid INTEGER PRIMARY KEY,
  name TEXT
);
CREATE TABLE IF NOT EXISTS City(
  uid INTEGER PRIMARY KEY,
  name TEXT,
  cityid TEXT,
  parentid INTEGER
);

-- The broadcast centre's advertisements, which it only reads.
CREATE TABLE IF NOT EXISTS CastAd(
  uid INTEGER PRIMARY KEY,
  name TEXT,
  url TEXT
);
