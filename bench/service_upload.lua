-- wrk: uploads the tafels of one directory in turn, as new tafels.
-- Usage: wrk ... -s service_upload.lua URL/api/tafels -- DIR
local bodies = {}
local next_body = 1

function init(args)
  local list = io.popen("ls " .. args[1] .. "/*.TT")
  for path in list:lines() do
    local f = io.open(path, "rb")
    bodies[#bodies + 1] = f:read("*a")
    f:close()
  end
  list:close()
  next_body = math.random(#bodies)
end

function request()
  local body = bodies[next_body]
  next_body = next_body % #bodies + 1
  return wrk.format("POST", nil, {["Content-Type"] = "text/plain"}, body)
end
