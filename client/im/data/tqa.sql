-- The local message store "tqa.db" as the program ships it. The program
-- never creates or alters these tables; a file made from this schema is put
-- beside the program only when none is there, so that a user's history is
-- never replaced.
--
-- res_msg: one row per chat line shown in a session window or a work-group
-- chat. uid numbers the rows in the order they were stored; isgroup is 1
-- for a work-group line (toid is then the group) and NULL for a one-to-one
-- line. Texts are the client's ANSI code page (GBK), as the windows hand
-- them over.
CREATE TABLE res_msg(
  uid INTEGER PRIMARY KEY,
  isgroup INTEGER,
  fromid INTEGER,
  toid INTEGER,
  datetime TEXT,
  message TEXT,
  fontface TEXT,
  fontsize INTEGER,
  fontcolor INTEGER,
  fontflags INTEGER
);
-- A conversation is read one direction at a time (sender, receiver, then
-- the row number), so that the next line after a row and the newest lines
-- are seeks, not scans; the sender alone serves "every line of a user".
CREATE INDEX res_msg_from ON res_msg(fromid, toid, isgroup, uid);
-- The receiver, or the work group, first: a group's lines in order, and
-- the lines a user received.
CREATE INDEX res_msg_to ON res_msg(toid, isgroup, uid);
