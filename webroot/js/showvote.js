// no open poll
