-- One vote per visitor's address and poll: the public vote page adds a row
-- for each vote it counts, and refuses a second one.
CREATE TABLE OV_VoteLog (
    voteid   integer NOT NULL,
    address  text    NOT NULL,
    votetime timestamp(0) DEFAULT LOCALTIMESTAMP(0),
    PRIMARY KEY (voteid, address)
);

INSERT INTO OV_SchemaVersion (version) VALUES (3);
